#pragma once

#include <string>
#include <string_view>

#include "ui/popups/popups.h"

namespace tavi::ui {

// A dialog's upper-case title and wrapped body.
void dialogHeading(std::string_view title, std::string_view body);
// Right-aligned dialog buttons: 0 none, 1 accept, 2 cancel. cancel may be null.
int dialogButtons(const char* accept, const char* cancel);
// What a confirm dialog's accepting button does. A destructive one (it
// throws work away or removes a file) is pressed only by the pointer: Enter
// does nothing there and Escape always keeps.
enum class ConfirmKind { Plain, Destructive };
// A modal question. Enter accepts and, without a cancel label, so does
// Escape, unless the dialog is destructive.
DialogResult confirmDialog(const char* id, std::string_view title, std::string_view body, const char* accept,
                           const char* cancel, ConfirmKind kind = ConfirmKind::Plain);
// A modal with one text field edited in place; read it when Accepted.
DialogResult textEntryDialog(const char* id, std::string_view title, std::string_view body, std::string* text,
                             const char* accept);

}  // namespace tavi::ui
