/*
 * Checks two operations on plain vectors: setting an expression, which keeps one entry per name,
 * and sorting notes by `at`, which must be stable.
 */
#include "clip/clip_note.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

NoteExpression constant(double value) {
    NoteExpression e;
    e.value = value;
    return e;
}

TEST(ClipNote, SetNoteExpressionReplacesByNameOrAppends) {
    std::vector<NamedExpression> list;
    setNoteExpression(list, "pan", constant(0.1));
    setNoteExpression(list, "cutoff", constant(0.2));
    // Overwrites the entry at index 0, so the list stays at two and "pan" remains ahead of
    // "cutoff".
    setNoteExpression(list, "pan", constant(0.3));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "pan");
    EXPECT_EQ(list[0].expression.value, 0.3);
    EXPECT_EQ(list[1].name, "cutoff");
}

TEST(ClipNote, SortByTimeKeepsCreationOrderOfEqualStarts) {
    std::vector<ClipNote> notes;
    // Two starts occur twice: b and e at 0.0, a and c at 1.0. With d between them the result is
    // "bedac"; an unstable sort could swap either pair.
    for (const auto& [at, voice] : std::vector<std::pair<double, const char*>>{
             {1.0, "a"}, {0.0, "b"}, {1.0, "c"}, {0.5, "d"}, {0.0, "e"}}) {
        ClipNote n;
        n.at = at;
        n.voice = voice;
        notes.push_back(n);
    }
    sortNotesByTime(notes);
    std::string order;
    for (const ClipNote& n : notes) order += n.voice;
    EXPECT_EQ(order, "bedac");
}

}  // namespace
}  // namespace tavi::tm
