// The program's command line: the driver instance ("-D") and port or address ("-N") options, the
// positional data-file arguments that follow them ("*", a data file, "-F" with a reference file,
// a size or duration word, "-A", "-S"), and the size word's meaning.
//
// The "-D" text becomes part of kernel-object names, helper names and file paths, so only a
// driver instance name is taken: "KX", three letters or digits (the instance code), "NT.DLL",
// compared without regard to case. Anything else is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::acq {

inline constexpr char kDefaultDriverLibrary[] = "KX100NT.DLL";

// True when `name` is a driver instance file name the program accepts.
bool IsDriverInstanceName(const std::string& name);

struct LinkOptions {
  std::string driverLibraryName = kDefaultDriverLibrary;
  bool isEthernet = false;          // character 2 of the library name is '6'
  bool textAddress = false;         // Ethernet, or character 2 is '8': "-N" is kept as text
  bool portGiven = false;           // "-N" was given
  std::string portText;             // its text up to the first blank
  std::uint32_t portNumber = 0;     // the same as a decimal number (serial libraries)
  std::string titleSuffix;          // what the options append to the window title
  std::vector<std::string> rest;    // the arguments after the options
};

// Reads "-D" (first) and "-N" (then) off `args` (the arguments after the program's name).
// `hidePort`: the parameter file asks to keep the port out of the title. Nothing when "-D"
// names no driver instance.
std::optional<LinkOptions> ParseLinkOptions(const std::vector<std::string>& args, bool hidePort);

// The positional arguments after the options.
struct DataArguments {
  bool any = false;                 // at least one argument
  bool autoName = false;            // the first argument is "*"
  bool referenceFirst = false;      // "-F" stands first: its file is the reference
  std::string dataFile;             // the first argument (no "-F")
  std::string referenceFile;        // of a "-F" argument (first, or after the data file)
  std::optional<std::string> sizeWord;
  bool recordAtStart = false;       // "-A"
  bool slaveMode = false;           // "-S"
  // Set by the start-up: the size word's recording time, checked, sizes the data file (no
  // File Size dialog chose another size).
  bool recordingTimeTaken = false;
};
DataArguments ParseDataArguments(const std::vector<std::string>& rest);

// The size word in bytes: "[[[d:]h:]m:]s" holds 2 x seconds x `samplesPerSecond` + `headerSize`
// bytes, a plain number is kilobytes. Above 0xFFFFFFFF it is 0xFFFFFFFF.
std::uint32_t SizeWordBytes(const std::string& word, double samplesPerSecond,
                            std::uint32_t headerSize);

// The link speed of a baud code of the parameter file.
struct BaudSetting {
  double rate = 0;
  std::uint32_t divisor = 1;
};
BaudSetting BaudFromCode(std::uint16_t code);
// The speed a line family's line really runs at (see StreamsAtLineSpeed) for the speed asked:
// the server opens its port at 4800 and moves the line to 9600 or 2400 only when asked for
// exactly that speed; with the special 2400-baud setting it opens the port at 2400 and tells the
// instrument nothing. Every other speed asked leaves the line at 4800.
BaudSetting LineFamilySpeed(const BaudSetting& asked, bool special2400);

// The driver version of a kx_info record: 100 x digit(75) + 10 x digit(77) + digit(78).
int DriverVersionOf(const std::uint8_t* infoRecord);
inline constexpr int kMinimumDriverVersion = 320;

}  // namespace kx::acq
