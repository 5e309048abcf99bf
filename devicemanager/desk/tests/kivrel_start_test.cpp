// "Start Kivrel": the acquisition program's arguments and folder, the driver instance chosen by
// attach count, byte 952 of the parameter file and the [Global] keys; and the add-on tools' start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "devicemanager/desk/addon_tools.h"
#include "devicemanager/desk/device_folders.h"
#include "devicemanager/desk/kivrel_start.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "testing/devicemanager/desk_fixture.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/ini_file.h"
#include "playback/file/tests/support/failing_writes.h"

namespace kx::dm::test {
namespace {

namespace fs = std::filesystem;

class KivrelStartTest : public DeskFixture {
 protected:
  KivrelStartTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    MakeDeskFolders(state_, folder(), {"Firno913.bin", "Firno418.bin", "Firno913E.bin", "Firno918E.bin"},
                    std::string(1024, '\0'));
    services_.attachCount = [this](const std::string& name) {
      probed_.push_back(name);
      const auto held = heldBy_.find(name);
      return static_cast<int16_t>(held == heldBy_.end() ? 1 : held->second);
    };
    services_.spawn = [this](const std::vector<std::string>& argv, const std::string& dir) {
      started_.push_back(argv);
      startedIn_ = dir;
      return spawnResult_;
    };
  }

  int add(int model, int16_t portType, const std::string& address, const std::string& ip = "N/A",
          const std::string& port = "10001", const std::string& serial = "00012345") {
    const int row = table_.DeviceCount;
    TMyGlobals& e = *table_.NextEntry();
    e.modelCode = static_cast<int16_t>(model);
    e.portType = portType;
    e.addressText = address;
    e.address = std::stoi(address);
    e.ipText = ip;
    e.tcpPortText = port;
    e.serialNumber = serial;
    e.modelName = "KX-" + std::to_string(model);
    e.status = "Available";
    table_.TakeEntry();
    return row;
  }
  std::string global(const char* key) {
    char buffer[128];
    plat::GetPrivateProfileString("Global", key, "<none>", buffer, sizeof buffer,
                                  (state_.windowsFolder + "/ZODAROZ.INI").c_str());
    return buffer;
  }

  DeviceTable table_;
  DeviceQueries queries_;
  Desk desk_;
  StartServices services_;
  std::map<std::string, int> heldBy_;
  std::vector<std::string> probed_;
  std::vector<std::vector<std::string>> started_;
  std::string startedIn_;
  plat::DWORD spawnResult_ = 0;
};

TEST_F(KivrelStartTest, SerialInstrumentGetsItsComPortLibraryAndParameterByte) {
  const int row = add(913, PORT_SERIAL, "7");
  ASSERT_TRUE(btnStartKivrelClick(desk_, row, services_));
  const std::string dir = state_.programFolder + "/00012345";
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<std::string>{state_.programFolder + "/KX361ANT.EXE", "-DKX107NT.DLL"}));
  EXPECT_EQ(startedIn_, dir);
  EXPECT_TRUE(probed_.empty()) << "a serial instrument's library is named by its port";
  std::ifstream in(dir + "/Dizeraro.bin", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[952], 7);
  EXPECT_TRUE(fs::exists(dir + "/KXSetup"));
  EXPECT_EQ(global("DLLName"), "KX107NT.DLL");
  EXPECT_EQ(global("Device"), "KX-913(00012345)");
  EXPECT_EQ(global("DeviceID"), "COM7 913 115200");
  EXPECT_EQ(state_.SelectedAddress, 7);
}

// A device folder whose parameter file is named in other letters (copied from another machine,
// or written by another program) keeps it: the acquisition program opens that file, so the port
// goes there, and the settings kept in it stay.
TEST_F(KivrelStartTest, PortGoesIntoTheParameterFileTheFolderHoldsInAnyLetterCase) {
  const std::string dir = state_.programFolder + "/00012345";
  fs::create_directories(dir);
  std::string kept(1024, '\0');
  kept[952] = 5;     // the port of an earlier start
  kept[100] = 0x55;  // a setting saved by the acquisition program
  std::ofstream(dir + "/DIZERARO.BIN", std::ios::binary).write(kept.data(), static_cast<std::streamsize>(kept.size()));
  const int row = add(913, PORT_SERIAL, "7");
  ASSERT_TRUE(btnStartKivrelClick(desk_, row, services_));
  // The file the acquisition program finds in its working folder.
  const std::string opened = plat::FindFileNoCase(startedIn_, "DIZERARO.BIN");
  std::ifstream in(opened, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[952], 7);
  EXPECT_EQ(bytes[100], 0x55);
  int parameterFiles = 0;
  for (const auto& file : fs::directory_iterator(dir))
    if (plat::EqualsNoCase(file.path().filename().string(), "DIZERARO.BIN")) ++parameterFiles;
  EXPECT_EQ(parameterFiles, 1) << "no template copy beside the folder's own file";

  // A folder left holding the file under two letter cases: the port goes into the one the
  // acquisition program opens.
  std::ofstream(dir + "/Dizeraro.bin", std::ios::binary).write(kept.data(), static_cast<std::streamsize>(kept.size()));
  const int moved = add(913, PORT_SERIAL, "9");
  ASSERT_TRUE(btnStartKivrelClick(desk_, moved, services_));
  std::ifstream again(plat::FindFileNoCase(startedIn_, "DIZERARO.BIN"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}).at(952), 9);
}

TEST_F(KivrelStartTest, EthernetInstrumentTakesTheFirstFreeInstanceOfItsRange) {
  const struct {
    int model;
    std::string port;
    std::vector<std::string> held;
    std::string library;
    std::string network;
  } cases[] = {
      {913, "10001", {"KX640NT.DLL", "KX641NT.DLL"}, "-DKX642NT.DLL", "-N192.168.1.50"},
      {913, "10005", {}, "-DKX640NT.DLL", "-N192.168.1.50:10005"},
      {918, "10001", {}, "-DKX670NT.DLL", "-N192.168.1.50"},
  };
  for (const auto& c : cases) {
    table_.Clear();
    started_.clear();
    heldBy_.clear();
    for (const std::string& name : c.held) heldBy_[name] = 2;
    heldBy_["KX643NT.DLL"] = -1;
    const int row = add(c.model, PORT_TCP, "-1062731470", "192.168.1.50", c.port);
    ASSERT_TRUE(btnStartKivrelClick(desk_, row, services_));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (std::vector<std::string>{state_.programFolder + "/KX361ANT.EXE", c.library, c.network}));
    EXPECT_EQ(global("DeviceID"), "192.168.1.50");
  }

  // A KX-918 for which only the last instance is free uses it.
  table_.Clear();
  started_.clear();
  for (int n = 670; n < 699; ++n) heldBy_["KX" + std::to_string(n) + "NT.DLL"] = n % 2 ? 2 : -1;
  ASSERT_TRUE(btnStartKivrelClick(desk_, add(918, PORT_TCP, "1", "10.0.0.9"), services_));
  EXPECT_EQ(started_.at(0).at(1), "-DKX699NT.DLL");
}

TEST_F(KivrelStartTest, RefusalsStartNothingAndWriteNoKeys) {
  // Every instance taken.
  for (int n = 640; n <= 669; ++n) heldBy_["KX" + std::to_string(n) + "NT.DLL"] = 2;
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(913, PORT_TCP, "1", "10.0.0.9"), services_));
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.caption, "Start Kivrel Error!");
  EXPECT_NE(host_.boxes()[0].request.text.find("2)  KX640NT.DLL is being used by another device."), std::string::npos);

  // The acquisition program is missing.
  spawnResult_ = 2;
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(913, PORT_SERIAL, "3", "N/A", "3", "00000003"), services_));
  EXPECT_EQ(host_.boxes().back().request.text, "File not found.");

  // A model without a template, and a serial number that cannot name a folder.
  spawnResult_ = 0;
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(4470, PORT_SERIAL, "4", "N/A", "4", "00000004"), services_));
  EXPECT_NE(host_.boxes().back().request.text.find("may not support your device"), std::string::npos);
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(913, PORT_SERIAL, "4", "N/A", "4", "../../x"), services_));
  EXPECT_FALSE(fs::exists(folder() + "x"));

  // A parameter file too short to hold the port: the program would open the port it names.
  fs::create_directories(state_.programFolder + "/00000005");
  const std::string shortFile = state_.programFolder + "/00000005/Dizeraro.bin";
  std::ofstream(shortFile, std::ios::binary) << std::string(500, '\0');
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(913, PORT_SERIAL, "5", "N/A", "5", "00000005"), services_));
  EXPECT_EQ(host_.boxes().back().request.text, "Cannot write " + shortFile + ".");
  EXPECT_EQ(fs::file_size(shortFile), 500u);

  // A port beyond 99: two digits name the driver instance, and COM105 would share COM5's.
  EXPECT_FALSE(btnStartKivrelClick(desk_, add(913, PORT_SERIAL, "105", "N/A", "105", "00000105"), services_));
  EXPECT_EQ(host_.boxes().back().request.text,
            "A KX-913 was found on port# 105.  Ports must be between 1 and 99.  Please correct this problem and try again.");
  EXPECT_EQ(started_.size(), 1u) << "only the start whose program was missing reached the spawn";
  EXPECT_EQ(global("DLLName"), "<none>");
}

// The [Global] keys name the instance the acquisition program was started on; the add-ons and the
// next programs attach to the instance named there. A suite INI file that cannot take them keeps
// naming an earlier start's instance, so the user is told.
TEST_F(KivrelStartTest, AStartTheSuiteFileCannotRecordIsTold) {
  const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
  plat::WritePrivateProfileValues("Global", {{"DLLName", std::string("KX105NT.DLL")}}, ini.c_str());
  // A folder where the rewrite puts its new copy of the file makes the rewrite fail.
  const std::string blocker = plat::ProfilePath(ini) + ".new";
  ASSERT_TRUE(plat::CreateDirectory(blocker));
  EXPECT_TRUE(btnStartKivrelClick(desk_, add(913, PORT_SERIAL, "7"), services_));
  fs::remove(blocker);
  EXPECT_EQ(started_.size(), 1u);
  EXPECT_EQ(global("DLLName"), "KX105NT.DLL");
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, "Cannot write " + plat::ProfilePath(ini) + ".");
}

TEST(DeviceIdTest, SerialTextsCarryPortModelAndBaud) {
  const struct {
    int model;
    const char* expected;
  } cases[] = {{4180, "COM5 418 460800"}, {4361, "COM5 436 460800"}, {4470, "COM5 4470 115200"},
               {418, "COM5 418 460800"},  {919, "COM5 919 115200"}};
  for (const auto& c : cases) {
    TMyGlobals e;
    e.portType = PORT_SERIAL;
    e.modelCode = static_cast<int16_t>(c.model);
    e.addressText = "5";
    EXPECT_EQ(DeviceIdText(e), c.expected) << c.model;
  }
}

TEST_F(KivrelStartTest, AddOnToolGetsThePortOfASerialEntryAndTheAddressOfAnother) {
  AddOnTools tools{{"/opt/tools/scope", "/opt/tools/meter"}, {"Scope", "Meter"}};
  table_.SelectedDevice = static_cast<int16_t>(add(913, PORT_SERIAL, "4"));
  RunAddOnTool(desk_, tools, 2, services_);
  table_.SelectedDevice = static_cast<int16_t>(add(913, PORT_TCP, "1", "10.0.0.9"));
  RunAddOnTool(desk_, tools, 1, services_);
  EXPECT_EQ(started_, (std::vector<std::vector<std::string>>{{"/opt/tools/meter", "4"}, {"/opt/tools/scope", "10.0.0.9"}}));
}

// The real start: a stand-in acquisition program records its arguments and folder.
TEST_F(KivrelStartTest, StartsTheProgramInTheDeviceFolderWithoutWaitingForIt) {
  const std::string program = state_.programFolder + "/KX361ANT";
  std::ofstream(program) << "#!/bin/sh\necho \"$@\" > args.tmp && mv args.tmp started.txt\n";
  fs::permissions(program, fs::perms::owner_all);
  const int row = add(913, PORT_TCP, "1", "127.0.0.9", "10007");
  ASSERT_TRUE(btnStartKivrelClick(desk_, row, SystemStartServices()));
  const std::string marker = state_.programFolder + "/00012345/started.txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, 5), "-DKX6") << "an instance of the Ethernet range";
  EXPECT_EQ(line.substr(line.find(' ')), " -N127.0.0.9:10007");
}

// A device folder prepared by a discovery that was cut at each write in turn, by a kill (nothing
// written after it) or by a full disk (that one write lost): Start Kivrel, the next start's, still
// starts the acquisition program on a whole parameter file beside a whole setup tool, and nothing
// of the cut copy is left in the folder.
// The serial setup tool is a helper beside the parameter file: a program folder whose "Drivers"
// holds no copy of it still gives each instrument its parameter file, prepared at discovery or
// at the start, and the acquisition program is started with it.
TEST_F(KivrelStartTest, AnInstrumentStartsWhenTheDriversFolderHasNoSetupTool) {
  fs::remove(state_.programFolder + "/Drivers/KxSetup");
  struct Case {
    const char* what;
    int16_t portType;
    bool preparedAtDiscovery;
  };
  for (const Case c : {Case{"serial", PORT_SERIAL, false}, Case{"serial, discovered", PORT_SERIAL, true},
                       Case{"TCP", PORT_TCP, false}}) {
    SCOPED_TRACE(c.what);
    const std::string dir = state_.programFolder + "/00012345";
    fs::remove_all(dir);
    table_.Clear();
    started_.clear();
    const int row = c.portType == PORT_SERIAL ? add(913, PORT_SERIAL, "7") : add(913, PORT_TCP, "1", "10.0.0.9");
    if (c.preparedAtDiscovery) {
      state_.currentPortType = c.portType;
      ASSERT_EQ(PrepareDeviceFolder(desk_, "00012345", 913), 0);
    }
    EXPECT_TRUE(btnStartKivrelClick(desk_, row, services_));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(startedIn_, dir);
    std::ifstream in(dir + "/Dizeraro.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 1024u) << "the template is the instrument's parameter file";
    if (c.portType == PORT_SERIAL) { EXPECT_EQ(bytes[952], 7); }
  }
}

TEST_F(KivrelStartTest, AFolderCopyCutByAKillOrAFullDiskIsMadeWholeAtTheNextStart) {
  const std::string dir = state_.programFolder + "/00012345";
  std::string parameters(2734, '\0');
  for (std::size_t i = 0; i < parameters.size(); ++i) parameters[i] = static_cast<char>(i * 7);
  std::string setupTool(3 * 64 * 1024 + 5, 's');  // a program's size: copied in several writes
  std::ofstream(state_.programFolder + "/Drivers/Firno913.bin", std::ios::binary) << parameters;
  std::ofstream(state_.programFolder + "/Drivers/KxSetup", std::ios::binary) << setupTool;
  std::string expected = parameters;
  expected[952] = 7;
  const int row = add(913, PORT_SERIAL, "7");
  state_.currentPortType = PORT_SERIAL;
  for (const bool killed : {true, false}) {
    bool reachedTheEnd = false;
    for (long n = 1; n < 50 && !reachedTheEnd; ++n) {
      SCOPED_TRACE(std::string(killed ? "killed" : "disk full") + " at write " + std::to_string(n));
      fs::remove_all(dir);
      started_.clear();
      pb::test::WriteFaults plan{n, 0, killed};
      {
        plat::ScopedSyscalls cut(pb::test::FailingWrites(plan));
        PrepareDeviceFolder(desk_, "00012345", 913);
      }
      pb::test::ActiveWriteFaults() = nullptr;
      reachedTheEnd = plan.seen < n;
      ASSERT_TRUE(btnStartKivrelClick(desk_, row, services_));
      ASSERT_EQ(started_.size(), 1u);
      const auto read = [&](const char* name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
      };
      const std::string parameterFile = read("Dizeraro.bin"), setupCopy = read("KXSetup");
      EXPECT_TRUE(parameterFile == expected) << "the parameter file holds " << parameterFile.size() << " bytes";
      EXPECT_TRUE(setupCopy == setupTool) << "the setup tool holds " << setupCopy.size() << " bytes";
      std::vector<std::string> names;
      for (const auto& file : fs::directory_iterator(dir)) names.push_back(file.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"Dizeraro.bin", "KXSetup"})) << "nothing of the cut copy";
    }
    EXPECT_TRUE(reachedTheEnd);
  }
}

}  // namespace
}  // namespace kx::dm::test
