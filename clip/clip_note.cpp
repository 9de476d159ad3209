#include "clip/clip_note.h"

#include <algorithm>
#include <utility>

namespace tavi::tm {

void setNoteExpression(std::vector<NamedExpression>& list, std::string name,
                       NoteExpression expression) {
    for (NamedExpression& entry : list) {
        if (entry.name == name) {
            entry.expression = std::move(expression);
            return;
        }
    }
    list.push_back(NamedExpression{std::move(name), std::move(expression)});
}

void sortNotesByTime(std::vector<ClipNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ClipNote& a, const ClipNote& b) { return a.at < b.at; });
}

}  // namespace tavi::tm
