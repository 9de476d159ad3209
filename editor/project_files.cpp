// Opening and saving whole projects, and the step clipboard.
#include "editor/editor_view.h"

namespace tavi {

void EditorView::openProject(const std::filesystem::path&) {}

void EditorView::saveProject(const std::filesystem::path&) {}

void EditorView::copy() {}

void EditorView::paste() {}

void EditorView::clearTrack() {}

void EditorView::clearStep() {}

}  // namespace tavi
