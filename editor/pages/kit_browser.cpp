#include "editor/pages/kit_browser.h"

namespace tavi {

void KitBrowser::draw(const ui::Rect&) { (void)context_; }

void KitBrowser::openBrowser() {}

void KitBrowser::openSavePopup() {}

void KitBrowser::newKit() {}

void KitBrowser::stepKit(int) {}

bool KitBrowser::isModified(std::uint64_t) { return false; }

void KitBrowser::markSaved() {}

}  // namespace tavi
