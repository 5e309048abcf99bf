// The ids of the playback program's commands, by menu: what the menu bar and its accelerators
// send as WM_COMMAND, and the commands without an item that other programs post.
#pragma once

#include "ui/base/win_types.h"

namespace kx::pb {

// File.
inline constexpr ui::UINT kCmdOpen = 101;
inline constexpr ui::UINT kCmdSave = 102;
inline constexpr ui::UINT kCmdSaveAs = 103;
// No command has the id 104, so DoMenuCommand finds no row for it and calls no handler.
inline constexpr ui::UINT kCmdCalculate = 105;
inline constexpr ui::UINT kCmdNote = 106;
inline constexpr ui::UINT kCmdCommentedNote = 107;
// Print and kCmdCopy are the two ids for which DoMenuCommand leaves a shown mouse selection
// standing; before other commands it is cleared.
inline constexpr ui::UINT kCmdPrint = 108;
inline constexpr ui::UINT kCmdPrintSetup = 109;
inline constexpr ui::UINT kCmdExit = 110;
// The ids 111 to 113 share one table row that runs from this one to kCmdNoSaveOpenNext. They must
// stay consecutive, and a new id placed among them would be sent to Open as well.
inline constexpr ui::UINT kCmdSaveAllOpenNext = 111;
// Saves the calibration only if it was changed; with no change the next file is opened straight
// away.
inline constexpr ui::UINT kCmdSaveCalOpenNext = 112;
// OpenCommand neither asks nor saves for this id before it goes on to the next file.
inline constexpr ui::UINT kCmdNoSaveOpenNext = 113;
inline constexpr ui::UINT kCmdSync = 114;
inline constexpr ui::UINT kCmdExportToExcel = 115;
inline constexpr ui::UINT kCmdQuickNote = 120;  // no item: a note with an information beep

// Edit.
inline constexpr ui::UINT kCmdUndo = 201;
inline constexpr ui::UINT kCmdLowCalibration = 202;
inline constexpr ui::UINT kCmdHighCalibration = 203;
inline constexpr ui::UINT kCmdFixedCalibration = 204;
// First of a run of two with kCmdInsertMark: the handler treats kCmdInsertMark as insert and the
// other id as delete. While the spectrum has the focus this id is carried out as
// kCmdEraseFrequency instead.
inline constexpr ui::UINT kCmdDeleteMark = 205;
inline constexpr ui::UINT kCmdInsertMark = 206;
inline constexpr ui::UINT kCmdCompression = 207;
inline constexpr ui::UINT kCmdCopy = 208;
inline constexpr ui::UINT kCmdClearMarksToTm = 209;
inline constexpr ui::UINT kCmdUserAnnotation = 210;
inline constexpr ui::UINT kCmdTransferCalibration = 211;
inline constexpr ui::UINT kCmdRestoreAllEu = 212;
inline constexpr ui::UINT kCmdEuSettings = 213;
inline constexpr ui::UINT kCmdResetEu = 214;

// View.
inline constexpr ui::UINT kCmdAssignChannel = 301;
inline constexpr ui::UINT kCmdStatistics = 303;
inline constexpr ui::UINT kCmdEventMarkers = 304;
inline constexpr ui::UINT kCmdNextPalette = 305;
inline constexpr ui::UINT kCmdPreviousPalette = 306;
inline constexpr ui::UINT kCmdUserPalette = 307;
inline constexpr ui::UINT kCmdSplit = 308;
inline constexpr ui::UINT kCmdExitEnterSplit = 309;
inline constexpr ui::UINT kCmdMoreBottomY = 310;
inline constexpr ui::UINT kCmdLessBottomY = 311;
inline constexpr ui::UINT kCmdTogglePane = 312;
inline constexpr ui::UINT kCmdLeftLimit = 313;
inline constexpr ui::UINT kCmdRightLimit = 314;
inline constexpr ui::UINT kCmdRefresh = 315;
// Shares its handler with kCmdAssignChannel, but the two ids are not neighbours and so need a row
// each.
inline constexpr ui::UINT kCmdAssignRange = 316;
// Forms a run with kCmdBackwardRange; the handler tests for this id alone and takes the other as
// backward.
inline constexpr ui::UINT kCmdForwardRange = 317;
inline constexpr ui::UINT kCmdBackwardRange = 318;
inline constexpr ui::UINT kCmdDacPlayback = 319;
inline constexpr ui::UINT kCmdChannelSettings = 320;
// Format Screen: the number of waveforms, side by side or overlapped.
inline constexpr ui::UINT kCmdFormat1 = 321;
// The ten formats 321 to 330 are turned into an index by subtracting kCmdFormat1, so this one is
// index 1 and kCmdFormat32Overlapped is index 9. Their order and their unbroken numbering are part
// of what ApplyScreenFormat receives.
inline constexpr ui::UINT kCmdFormat2Overlapped = 322;
inline constexpr ui::UINT kCmdFormat2 = 323;
inline constexpr ui::UINT kCmdFormat4Overlapped = 324;
inline constexpr ui::UINT kCmdFormat4 = 325;
inline constexpr ui::UINT kCmdFormat8Overlapped = 326;
inline constexpr ui::UINT kCmdFormat8 = 327;
inline constexpr ui::UINT kCmdFormat16Overlapped = 328;
inline constexpr ui::UINT kCmdFormat16 = 329;
inline constexpr ui::UINT kCmdFormat32Overlapped = 330;
// Follows the formats directly but lies outside their run: it has its own row and goes to
// SettingCommand, not to ApplyScreenFormat with an index of 10.
inline constexpr ui::UINT kCmdUserFormat = 331;

// Search.
inline constexpr ui::UINT kCmdNextMark = 401;
inline constexpr ui::UINT kCmdPreviousMark = 402;
// Forms a run with kCmdValleyOnScreen, served by one handler that tells peak from valley by this
// id.
inline constexpr ui::UINT kCmdPeakOnScreen = 403;
inline constexpr ui::UINT kCmdValleyOnScreen = 404;
inline constexpr ui::UINT kCmdGoToTmPosition = 405;
inline constexpr ui::UINT kCmdCenterCursor = 406;
inline constexpr ui::UINT kCmdGoToRange = 407;
inline constexpr ui::UINT kCmdGoToTime = 408;
// The two autoscroll ids are the only ones that do not stop a running autoscroll, since pressing
// them again is how its speed is changed.
inline constexpr ui::UINT kCmdAutoscrollRight = 409;
inline constexpr ui::UINT kCmdAutoscrollLeft = 410;

// Scaling.
inline constexpr ui::UINT kCmdLimits = 501;
inline constexpr ui::UINT kCmdAutoscale = 502;
inline constexpr ui::UINT kCmdShowDynamicRange = 503;
// Starts the run 504 to 510 that the table sends to Scale. An id added inside it would need a case
// in ScaleSelected, whose default branch changes nothing.
inline constexpr ui::UINT kCmdGrow = 504;
inline constexpr ui::UINT kCmdShrink = 505;
inline constexpr ui::UINT kCmdInvert = 506;
inline constexpr ui::UINT kCmdWaveformDown1 = 507;
inline constexpr ui::UINT kCmdWaveformDown10 = 508;
inline constexpr ui::UINT kCmdWaveformUp1 = 509;
inline constexpr ui::UINT kCmdWaveformUp10 = 510;
inline constexpr ui::UINT kCmdAnalogPlot = 511;
inline constexpr ui::UINT kCmdDigitalPlot = 512;
inline constexpr ui::UINT kCmdDivision = 513;

// Transform.
inline constexpr ui::UINT kCmdDft = 701;
inline constexpr ui::UINT kCmdWindowedFft = 702;
inline constexpr ui::UINT kCmdMagEngrUnits = 703;
inline constexpr ui::UINT kCmdScaleDb = 704;
inline constexpr ui::UINT kCmdCompressFrq = 705;
// Reached in two ways: by its own id, and through kCmdDeleteMark while the spectrum has the focus.
inline constexpr ui::UINT kCmdEraseFrequency = 706;
inline constexpr ui::UINT kCmdHighPassFilter = 707;
inline constexpr ui::UINT kCmdLowPassFilter = 708;
inline constexpr ui::UINT kCmdInverseTransform = 709;
inline constexpr ui::UINT kCmdAveragePower = 710;
inline constexpr ui::UINT kCmdOutputFrqData = 711;

// XY.
inline constexpr ui::UINT kCmdExitEnterXy = 801;
inline constexpr ui::UINT kCmdXyDeltas = 802;
inline constexpr ui::UINT kCmdXySlopes = 803;
inline constexpr ui::UINT kCmdXyArea = 804;
inline constexpr ui::UINT kCmdXyAdjustArea = 805;
inline constexpr ui::UINT kCmdXyClearAreas = 806;

// Options.
inline constexpr ui::UINT kCmdDataCursor = 901;
inline constexpr ui::UINT kCmdDataDisplay = 902;
inline constexpr ui::UINT kCmdLimitFrequencyDisplay = 903;
inline constexpr ui::UINT kCmdAcquisitionAssignments = 904;
inline constexpr ui::UINT kCmdEnableLiveDisplay = 905;
inline constexpr ui::UINT kCmdTimeMarker = 907;
inline constexpr ui::UINT kCmdPercentEof = 909;
inline constexpr ui::UINT kCmdStartTime = 910;
inline constexpr ui::UINT kCmdEndTime = 911;
inline constexpr ui::UINT kCmdTimePerDivision = 912;
inline constexpr ui::UINT kCmdEventMarks = 913;
inline constexpr ui::UINT kCmdGrids = 914;
inline constexpr ui::UINT kCmdShowAnnotations = 915;
inline constexpr ui::UINT kCmdCursorTime = 916;
inline constexpr ui::UINT kCmdGridSpacing = 917;
inline constexpr ui::UINT kCmdEnableLink = 918;
inline constexpr ui::UINT kCmdDisableLink = 919;
inline constexpr ui::UINT kCmdUnitsPerDivision = 920;
// Select Live Display.
inline constexpr ui::UINT kCmdLiveFromBeginning = 921;
inline constexpr ui::UINT kCmdLiveDifferenceFromTm = 922;
inline constexpr ui::UINT kCmdLiveChangeFromTm = 923;
inline constexpr ui::UINT kCmdLiveSlopeToTm = 924;
// Select Marker Display.
inline constexpr ui::UINT kCmdMarkerTime = 931;
inline constexpr ui::UINT kCmdMarkerSamples = 932;
inline constexpr ui::UINT kCmdMarkerHz = 933;
// The two ids after this one, 935 and 936, have no names here but do have table rows that lead to
// OptionCommand, so they are not free for new commands.
inline constexpr ui::UINT kCmdMarkerCyclesPerMinute = 934;
// No items: following the acquisition program's view off and on.
inline constexpr ui::UINT kCmdFollowOff = 940;
// Must directly follow kCmdFollowOff, because one row covers both; the handler sets the flag for
// this id and clears it for the other.
inline constexpr ui::UINT kCmdFollowOn = 941;
inline constexpr ui::UINT kCmdRawUnsignedData = 942;

// Help.
inline constexpr ui::UINT kCmdHelpContents = 1101;
inline constexpr ui::UINT kCmdHelpKeyboard = 1102;
inline constexpr ui::UINT kCmdHelpMouse = 1103;
inline constexpr ui::UINT kCmdHelpSearch = 1104;
// Last id of the help run 1101 to 1105, which is passed on unchanged to ShowHelpCommand. About
// comes next but has its own handler.
inline constexpr ui::UINT kCmdHowToUseHelp = 1105;
inline constexpr ui::UINT kCmdAbout = 1106;

}  // namespace kx::pb
