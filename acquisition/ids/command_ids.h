// The ids of the acquisition program's commands, by menu: what the menu bar, the accelerators,
// the toolbar, other instances and the add-ons send as WM_COMMAND, in one place for every unit
// that issues, dispatches, enables or checks a command. Where two units name one id by their
// own words, the second name is written as the first one.
#pragma once

#include "ui/base/win_types.h"

namespace kx::acq {

// File.
inline constexpr ui::UINT kCmdOpen = 101;
inline constexpr ui::UINT kCmdOpenReference = 102;
inline constexpr ui::UINT kCmdClose = 103;
inline constexpr ui::UINT kCmdSaveDefaultSetup = 104;
inline constexpr ui::UINT kCmdRecord = 105;
inline constexpr ui::UINT kCmdStop = 106;
inline constexpr ui::UINT kCmdBrowse = 107;
inline constexpr ui::UINT kCmdExit = 108;
inline constexpr ui::UINT kCmdFreeze = 109;

// Edit and channel settings.
inline constexpr ui::UINT kCmdUndo = 201;
inline constexpr ui::UINT kCmdSampleRate = 202;
inline constexpr ui::UINT kCmdChannels = 203;
inline constexpr ui::UINT kCmdChannelSettings = 204;
inline constexpr ui::UINT kCmdFixedCalibration = 205;
inline constexpr ui::UINT kCmdEngineeringUnits = kCmdFixedCalibration;
inline constexpr ui::UINT kCmdUserAnnotation = 206;
inline constexpr ui::UINT kCmdInsertMark = 207;
inline constexpr ui::UINT kCmdInsertCommentedMark = 208;
inline constexpr ui::UINT kCmdCompressionDialog = 209;
inline constexpr ui::UINT kCmdCompressionDouble = 210;
inline constexpr ui::UINT kCmdCompressionHalve = 211;
inline constexpr ui::UINT kCmdUpdateInterval = 213;
inline constexpr ui::UINT kCmdScrollLimit = 214;
inline constexpr ui::UINT kCmdSkipFactor = 215;
inline constexpr ui::UINT kCmdMaximumSampleRate = 219;
inline constexpr ui::UINT kCmdCopy = 221;
inline constexpr ui::UINT kCmdLowCalibration = 226;
inline constexpr ui::UINT kCmdCalibration1 = kCmdLowCalibration;
inline constexpr ui::UINT kCmdHighCalibration = 227;
inline constexpr ui::UINT kCmdCalibration2 = kCmdHighCalibration;
inline constexpr ui::UINT kCmdNewPassword = 228;
inline constexpr ui::UINT kCmdAllowRelativeCalibration = 241;
inline constexpr ui::UINT kCmdRmsWindowSize = 242;
inline constexpr ui::UINT kCmdFrequency = 243;
inline constexpr ui::UINT kCmdResetCount = 245;
inline constexpr ui::UINT kCmdUsbOption0 = kCmdResetCount;
inline constexpr ui::UINT kCmdUsbOption1 = 246;
inline constexpr ui::UINT kCmdUsbOption2 = 247;
inline constexpr ui::UINT kCmdMaximumUsbBurstRate = 248;
inline constexpr ui::UINT kCmdEuSettings = 249;
inline constexpr ui::UINT kCmdEngineeringUnitSettings = kCmdEuSettings;
inline constexpr ui::UINT kCmdResetEu = 250;

// The option switches each of these commands toggles (the command table's toggles).
inline constexpr ui::UINT kCmdBeepOnGap = 217;
inline constexpr ui::UINT kCmdFrameRate = 218;
inline constexpr ui::UINT kCmdOpenNewFileOnFull = 222;
inline constexpr ui::UINT kCmdRecordNextFileOnFull = 223;
inline constexpr ui::UINT kCmdAlarmOnTrigger = 229;
inline constexpr ui::UINT kCmdWriteThrough = 232;
inline constexpr ui::UINT kCmdBroadcastSync = 233;
inline constexpr ui::UINT kCmdExitOnFull = 234;
inline constexpr ui::UINT kCmdGridsEarly = 251;
inline constexpr ui::UINT kCmdFastScroll = 1071;
inline constexpr ui::UINT kCmdBeepOnFileFull = 1073;

// Channels and palettes.
inline constexpr ui::UINT kCmdAssignChannel = 301;
inline constexpr ui::UINT kCmdNextPalette = 305;
inline constexpr ui::UINT kCmdPreviousPalette = 306;
inline constexpr ui::UINT kCmdUserPalette = 307;
inline constexpr ui::UINT kCmdAssignRange = 308;
inline constexpr ui::UINT kCmdForwardRange = 309;
inline constexpr ui::UINT kCmdBackwardRange = 310;
inline constexpr ui::UINT kCmdToolbar = 311;
inline constexpr ui::UINT kCmdChannelProperties = 312;

// Scaling (the menu at kScalingMenuPosition of the bar).
inline constexpr ui::UINT kCmdLimits = 501;
inline constexpr ui::UINT kCmdGrow = 502;
inline constexpr ui::UINT kCmdShowDynamicRange = 503;
inline constexpr ui::UINT kCmdShrink = 505;
inline constexpr ui::UINT kCmdInvert = 506;
inline constexpr ui::UINT kCmdWaveformDown1 = 507;
inline constexpr ui::UINT kCmdWaveformDown10 = 508;
inline constexpr ui::UINT kCmdWaveformUp1 = 509;
inline constexpr ui::UINT kCmdWaveformUp10 = 510;
inline constexpr ui::UINT kCmdAnalogPlot = 511;
inline constexpr ui::UINT kCmdDigitalPlot = 512;
inline constexpr ui::UINT kCmdDivision = 513;
inline constexpr ui::UINT kScalingMenuPosition = 3;

// Display.
inline constexpr ui::UINT kCmdCurrentData = 1061;
inline constexpr ui::UINT kCmdDataDisplay = 1062;
inline constexpr ui::UINT kCmdLimitDisplay = 1063;
inline constexpr ui::UINT kCmdGrids = 1065;
inline constexpr ui::UINT kCmdAnnotationDisplay = 1066;
inline constexpr ui::UINT kCmdScrollMode = 1067;
inline constexpr ui::UINT kCmdOscilloscopeMode = 1068;
inline constexpr ui::UINT kCmdTriggeredStorage = 1070;
inline constexpr ui::UINT kCmdPauseGraphics = 1072;
inline constexpr ui::UINT kCmdGridSpacing = 1078;
inline constexpr ui::UINT kCmdUnitsPerDivision = 1079;

// The remote event and storage modes.
inline constexpr ui::UINT kCmdRemoteEventsPlus = 1074;
inline constexpr ui::UINT kCmdRemoteEventsMinus = 1075;
inline constexpr ui::UINT kCmdRemoteStorage1 = 1076;
inline constexpr ui::UINT kCmdRemoteStorage0 = 1077;
inline constexpr ui::UINT kCmdRemoteFirst = kCmdRemoteEventsPlus;
inline constexpr ui::UINT kCmdRemoteLast = kCmdRemoteStorage0;

// Help.
inline constexpr ui::UINT kCommonDialogHelpContext = 100;
inline constexpr ui::UINT kHelpContents = 1101;
inline constexpr ui::UINT kHelpKeyboard = 1102;
inline constexpr ui::UINT kHelpMouse = 1103;
inline constexpr ui::UINT kHelpSearch = 1104;
inline constexpr ui::UINT kHelpHowToUse = 1105;
inline constexpr ui::UINT kCmdAbout = 1106;
// The help topic of the screen-format commands, which have none of their own.
inline constexpr ui::UINT kScreenFormatHelpContext = 302;

// The toolbar window's own commands.
inline constexpr ui::UINT kCmdToolbarClose = 1300;
inline constexpr ui::UINT kCmdToolbarEnded = 1301;

// Menu ids end here; the add-on items of the View menu's submenu follow, add-on n as 2000 + n
// (the first of them opens the web page).
inline constexpr ui::UINT kCmdLastMenuCommand = 1999;
inline constexpr ui::UINT kCmdFirstAddOn = 2000;
inline constexpr ui::UINT kCmdAddOnWebPage = kCmdFirstAddOn;

// The system menu's "Always on Top".
inline constexpr ui::UINT kSysCmdAlwaysOnTop = 0x1000;

}  // namespace kx::acq
