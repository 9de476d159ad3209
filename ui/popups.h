#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "ui/rect.h"
#include "ui/text_style.h"

namespace tavi::ui {

// Pushes the seven style variables that shape every popup of the program;
// sizes are at 100 % scale.
class PopupStyle {
 public:
  PopupStyle(float padding, float rounding);
  ~PopupStyle();
  PopupStyle(const PopupStyle&) = delete;
  PopupStyle& operator=(const PopupStyle&) = delete;
};

// What a modal dialog or number entry did this frame.
enum class DialogResult : int { Closed = 0, Open = 1, Accepted = 2, Cancelled = 3 };

// Opens the popup of an id in the current ID scope.
void openPopup(const char* id);
// Closes the popup being drawn.
void closePopup();
// Ends a popup whose begin returned true.
void endPopup();

// Begins a popup under (or, without room, over) an anchor; size 0 is
// automatic. When true, draw its contents and call endPopup.
bool beginAnchoredPopup(const char* id, const Rect& anchor, ImVec2 size);
// Centres the next window on the display and bounds its size.
void centreNextModal();
// One upper-cased line in the muted heading colour, as ImGui text.
void headingLine(std::string_view text, TextRole role);
// A dialog's upper-case title and wrapped body.
void dialogHeading(std::string_view title, std::string_view body);
// Right-aligned dialog buttons: 0 none, 1 accept, 2 cancel. cancel may be null.
int dialogButtons(const char* accept, const char* cancel);
// A modal question. Without a cancel label Escape accepts.
DialogResult confirmDialog(const char* id, std::string_view title, std::string_view body, const char* accept,
                           const char* cancel);
// A modal with one text field edited in place; read it when Accepted.
DialogResult textEntryDialog(const char* id, std::string_view title, std::string_view body, std::string* text,
                             const char* accept);

}  // namespace tavi::ui
