// The assignment's echo and caret in the selected waveform's label (see assign_caret.h).
#include "acquisition/view/assign_caret.h"

#include "acquisition/control/channel_keyboard.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_scaling.h"
#include "common/display_colours/drawing_colours.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

constexpr std::size_t kChannelField = 3;

// Where the selected waveform's channel field starts: the label column's left edge after the
// waveform number, one row below the strip's middle.
struct FieldPlace {
  int x = 0, y = 0, charWidth = 0, charHeight = 0;
  int colour = 0;  // the waveform's colour index
};

std::optional<FieldPlace> PlaceOfField(const ProgramState& s) {
  const DisplaySettings* st = ShownDisplay(s);
  const int k = SelectedWaveform(s);
  if (st == nullptr || k < 0 || k >= st->waveforms.waveformCount) return std::nullopt;
  const PlotLayout& l = st->layout;
  const bool second = st->waveforms.isSecond(k);
  const Strip& strip = st->waveforms.strip[static_cast<std::size_t>(st->waveforms.stripOf(k))];
  FieldPlace p;
  p.charWidth = l.charWidth;
  p.charHeight = l.charHeight;
  p.x = (second ? l.labelWidth + l.plotWidth : 0) + static_cast<int>(WaveformNumberText(k).size()) * l.charWidth;
  p.y = l.plotTop + strip.middle + 1;
  p.colour = second ? st->colours.palette.second : st->colours.palette.first;
  return p;
}

}  // namespace

std::optional<std::string> AssignTypedKeys(const ProgramState& s) {
  if (!ChannelBeingAssigned(s)) return std::nullopt;
  return s.channelKeys->assignment->typed();
}

std::string AssignFieldText(const std::string& typed) {
  std::string text = typed.substr(0, kChannelField);
  text.resize(kChannelField, ' ');
  return text;
}

void PlaceAssignCaret(ProgramState& s, ui::HWND window) {
  const auto typed = AssignTypedKeys(s);
  const auto place = PlaceOfField(s);
  if (!window || !typed || !place) return;
  ui::CreateCaret(window, place->charWidth, place->charHeight);
  ui::SetCaretPos(place->x + static_cast<int>(std::min(typed->size(), kChannelField)) * place->charWidth, place->y);
  ui::ShowCaret(window);
}

void TypeAssignChar(ProgramState& s, ui::HWND window) {
  const auto typed = AssignTypedKeys(s);
  const auto place = PlaceOfField(s);
  if (!window || !typed || !place) return;
  ui::HideCaret(window);
  if (ui::DC* dc = ui::GetDC(window)) {
    // The selected waveform's label colours: the waveform's colour behind, the background's in front.
    const auto& table = DisplayColourTable();
    const DisplaySettings& st = *ShownDisplay(s);
    if (s.display) dc->selectFont(s.display->font);
    dc->setBkMode(ui::OPAQUE);
    dc->setBkColor(table[static_cast<std::size_t>(place->colour & 15)]);
    dc->setTextColor(table[static_cast<std::size_t>(st.colours.palette.background & 15)]);
    dc->textOut(place->x, place->y, AssignFieldText(*typed));
    ui::ReleaseDC(window, dc);
  }
  PlaceAssignCaret(s, window);  // a new caret, shown after the typed keys
}

}  // namespace kx::acq
