#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// One point of an expression curve.
struct ExpressionPoint {
    double beatsFromNoteStart = 0.0;
    double value = 0.0;
};

/// How one named quantity of a note moves while it sounds: a constant or a curve of points.
struct NoteExpression {
    static constexpr std::uint32_t kConstant = 0;
    static constexpr std::uint32_t kCurve = 1;

    std::uint32_t kind = kConstant;
    double value = 0.0;                   ///< the constant
    std::vector<ExpressionPoint> points;  ///< the curve, in document order
    JsonValue raw;                        ///< the expression as written
    bool keptRaw = false;                 ///< unreadable: written back as `raw`, not played
};

/// An expression of a note under its name.
struct NamedExpression {
    std::string name;
    NoteExpression expression;
};

/// The randomness a note asks for each time it plays.
struct NoteRandom {
    double vel = 0.0;    ///< velocity randomness
    double nudge = 0.0;  ///< timing randomness in beats
    std::optional<double> pan;
    std::vector<JsonMember> params;  ///< parameter id to randomness amount
    JsonValue keptMembers;
    JsonValue raw;
};

/// One note of a clip. A note with a `voice` plays that voice of the kit; one without plays
/// `pitch`. Everything its reader could not use is kept so that a save gives it back.
struct ClipNote {
    double at = 0.0;     ///< start in beats from the clip's start
    double nudge = 0.0;  ///< timing offset in beats
    std::optional<double> len;
    double vel = 1.0;  ///< 1.0 is full velocity
    std::optional<double> rel;
    std::optional<double> pitch;
    std::vector<NamedExpression> expr;  ///< each name once
    std::optional<NoteRandom> rand;
    std::string voice;
    std::optional<double> tune;  ///< semitones, for a voiced note
    std::string sound;
    std::vector<JsonMember> set;  ///< parameter id to the value to set
    std::vector<JsonMember> add;  ///< parameter id to the amount to add
    bool slide = false;
    JsonValue ext;
    JsonValue keptMembers;
    JsonValue raw;         ///< the note as written; every read note keeps it
    bool keptRaw = false;  ///< unreadable: written back as `raw`, never played
};

/// Stores the expression under the name: an entry of that name is replaced where it stands,
/// otherwise the entry is appended.
void setNoteExpression(std::vector<NamedExpression>& list, std::string name,
                       NoteExpression expression);

/// Orders notes that a builder created by start time; notes that start together keep the
/// order in which they were made.
void sortNotesByTime(std::vector<ClipNote>& notes);

}  // namespace tavi::tm
