#pragma once

// ui/popups: what floats over a window: popups and their placement, menus,
// tooltips and the type-a-value box. It uses draw, the context and the top of
// ui/.

#include <imgui.h>

#include <string>
#include <string_view>

#include "ui/context/text_style.h"
#include "ui/rect.h"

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

// Where a popup of a wanted size goes beside an anchor on a display of the
// given size: below the anchor where the height fits, else above where it
// fits, else on the side with more room, shortened to that room (its content
// scrolls); narrowed to the display and moved along the anchor so that all of
// it stays `margin` inside the display. Where neither side leaves room for
// half the display, it covers the anchor instead.
Rect placePopup(const Rect& anchor, ImVec2 wanted, ImVec2 display, float gap, float margin);

// The most of the window a popup may take: the display less a margin all round.
ImVec2 popupRoom();

// Where the next popup window of an id goes: placePopup of the anchor on the
// window, for the wanted size or, where that is 0, the size its content took
// when last laid out. A popup that sizes itself gets at most the room of the
// side it is placed on, its rows scrolling (the wheel over it) where they need
// more. Call before ImGui's BeginPopup of the id, every frame it is drawn.
void placeNextPopup(const char* id, const Rect& anchor, ImVec2 wanted, float gap);
// Whether an anchor was given (it has a width or a height) and any of it lies
// on the window.
bool anchorInView(const Rect& anchor);
// Closes the open popup of an id in the current ID scope, with every popup
// opened over it; nothing when it is not open.
void closeOpenPopup(const char* id);

// Begins a popup under (or, without room, over) an anchor, inside the window
// at every size; size 0 is automatic. Pass the anchor's rectangle of this
// frame: the popup follows it, and closes where it is off the window. When
// true, draw its contents and call endPopup.
bool beginAnchoredPopup(const char* id, const Rect& anchor, ImVec2 size);
// Escape closes the topmost popup or menu, unless a text field has the keys
// (Escape ends its entry first) or it is a modal dialog (which answers Escape
// itself). Call at the start of a frame, before any popup is drawn.
void closePopupOnEscape();
// A submenu that Escape closed while the pointer rested on its row: held shut
// (its row shows as usual but does not open it on hover) until the pointer
// has left the row, so that Escape is not undone at once.
bool submenuHeldShut(ImGuiID id);
// The pointer left the held submenu's row: hovering opens it again.
void releaseSubmenu(ImGuiID id);
// Centres the next window on the display, every frame, and bounds its size
// to the display.
void centreNextModal();
// One upper-cased line in the muted heading colour, as ImGui text.
void headingLine(std::string_view text, TextRole role);
}  // namespace tavi::ui
