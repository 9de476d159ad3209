#include "clip/clip_note_json.h"

#include <string>
#include <utility>

#include "clip/index_pointer.h"
#include "clip/json_members.h"
#include "clip/kept_members.h"
#include "clip/kept_raw.h"
#include "clip/named_values.h"
#include "storage/json/json_number_text.h"

namespace tavi::tm {

namespace {

// An array of exactly two numbers.
bool isCurvePoint(const JsonValue& v) {
    return v.kind == JsonKind::Array && v.items.size() == 2 &&
           v.items[0].kind == JsonKind::Number && v.items[1].kind == JsonKind::Number;
}

void readExpressions(const JsonValue& object, const std::string& pointer, ClipNote& note,
                     Diagnostics* sink) {
    for (const JsonMember& m : object.members) {
        setNoteExpression(note.expr, m.key,
                          readNoteExpression(m.value, childPointer(pointer, m.key), sink));
    }
}

// A voiced note plays its voice and ignores a pitch; an unvoiced one plays its pitch and
// ignores a tune. The values stay in the note either way.
void checkVoiceRules(const ClipNote& note, const std::string& pointer, Diagnostics* sink) {
    if (!note.voice.empty()) {
        if (note.pitch) {
            addWarning(sink, "voiced-note-with-pitch", pointer,
                       "A voiced note carries `voice`, never `pitch`; pitch ignored");
        }
        return;
    }
    if (!note.pitch)
        addWarning(sink, "note-without-pitch", pointer, "An unvoiced note needs `pitch`; not played");
    if (note.tune)
        addWarning(sink, "tune-without-voice", pointer, "`tune` belongs to a voiced note; ignored");
}

}  // namespace

ClipNote readClipNote(const JsonValue& element, std::string_view pointer, Diagnostics* sink) {
    const std::string p(pointer);
    if (element.kind != JsonKind::Object) {
        addWarning(sink, "bad-note", p, "Expected a note object; kept as written, not played");
        return keptRawRecord<ClipNote>(element);
    }
    ObjectReader reader(&element, p, sink);
    const std::optional<double> at = reader.number("at");
    if (!at) {
        addWarning(sink, "note-without-at", p, "A note needs `at`; kept as written, not played");
        return keptRawRecord<ClipNote>(element);
    }

    ClipNote note;
    note.raw = element;
    note.at = *at;
    note.nudge = reader.number("nudge").value_or(0.0);
    note.len = reader.number("len");
    note.vel = reader.number("vel").value_or(1.0);
    note.rel = reader.number("rel");
    note.pitch = reader.number("pitch");
    if (const JsonValue* expr = readObjectMember(reader, "expr"))
        readExpressions(*expr, childPointer(p, "expr"), note, sink);
    if (const JsonValue* rand = readObjectMember(reader, "rand"))
        note.rand = readNoteRandom(*rand, childPointer(p, "rand"), sink);
    note.voice = reader.string("voice").value_or(std::string());
    note.tune = reader.number("tune");
    note.sound = reader.string("sound").value_or(std::string());
    if (const JsonValue* set = readObjectMember(reader, "set"))
        note.set = readNamedValues(*set, childPointer(p, "set"), sink, NamedValueKind::NumbersOrChoices);
    if (const JsonValue* add = readObjectMember(reader, "add"))
        note.add = readNamedValues(*add, childPointer(p, "add"), sink, NamedValueKind::Numbers);
    if (const JsonValue* slide = reader.member("slide", JsonKind::Bool, "true or false"))
        note.slide = slide->boolean;
    if (const JsonValue* ext = reader.find("ext")) {
        note.ext = *ext;
        reader.markRead("ext");
    }
    note.keptMembers = reader.unreadMembers();
    checkVoiceRules(note, p, sink);
    return note;
}

JsonValue writeClipNote(const ClipNote& note) {
    if (note.keptRaw) return note.raw;
    JsonValue out = makeJsonObject();
    putNumber(out, "at", note.at);
    if (note.nudge != 0.0) putNumber(out, "nudge", note.nudge);
    if (!note.voice.empty()) putString(out, "voice", note.voice);
    if (note.len) putNumber(out, "len", *note.len);
    if (note.pitch) putNumber(out, "pitch", *note.pitch);
    if (note.tune) putNumber(out, "tune", *note.tune);
    putNumber(out, "vel", note.vel);
    if (note.rel) putNumber(out, "rel", *note.rel);
    if (!note.sound.empty()) putString(out, "sound", note.sound);
    if (!note.set.empty()) setMemberIn(out.members, "set", writeNamedValues(note.set));
    if (!note.add.empty()) setMemberIn(out.members, "add", writeNamedValues(note.add));
    if (!note.expr.empty()) {
        JsonValue expr = makeJsonObject();
        for (const NamedExpression& e : note.expr)
            setMemberIn(expr.members, e.name, writeNoteExpression(e.expression));
        setMemberIn(out.members, "expr", std::move(expr));
    }
    if (note.rand) setMemberIn(out.members, "rand", writeNoteRandom(*note.rand));
    if (note.slide) setMemberIn(out.members, "slide", makeJsonBool(true));
    if (note.ext.kind == JsonKind::Object && !note.ext.members.empty())
        setMemberIn(out.members, "ext", JsonValue(note.ext));
    mergeKeptMembers(out, note.keptMembers, note.raw);
    return out;
}

NoteExpression readNoteExpression(const JsonValue& value, std::string_view pointer,
                                  Diagnostics* sink) {
    NoteExpression expression;
    expression.raw = value;
    if (value.kind == JsonKind::Number) {
        expression.kind = NoteExpression::kConstant;
        expression.value = value.number;
        return expression;
    }
    if (value.kind != JsonKind::Array) {
        addWarning(sink, "bad-expression", std::string(pointer),
                   "Expected a number or a curve; kept as written, not played");
        return keptRawRecord<NoteExpression>(value);
    }
    expression.kind = NoteExpression::kCurve;
    expression.points.reserve(value.items.size());
    for (std::size_t j = 0; j < value.items.size(); ++j) {
        const JsonValue& point = value.items[j];
        if (!isCurvePoint(point)) {
            addWarning(sink, "bad-expression", indexPointer(pointer, j),
                       "Expected [beatsFromNoteStart, value]; the expression is kept as written, "
                       "not played");
            return keptRawRecord<NoteExpression>(value);
        }
        expression.points.push_back({point.items[0].number, point.items[1].number});
    }
    return expression;
}

JsonValue writeNoteExpression(const NoteExpression& expression) {
    if (expression.keptRaw) return expression.raw;
    JsonValue out;
    if (expression.kind == NoteExpression::kCurve) {
        out = makeJsonArray();
        out.items.reserve(expression.points.size());
        for (const ExpressionPoint& point : expression.points) {
            JsonValue pair = makeJsonArray();
            pair.items.push_back(makeJsonNumber(point.beatsFromNoteStart));
            pair.items.push_back(makeJsonNumber(point.value));
            out.items.push_back(std::move(pair));
        }
    } else {
        out = makeJsonNumber(expression.value);
    }
    adoptPreviousNumberText(out, expression.raw);
    return out;
}

NoteRandom readNoteRandom(const JsonValue& object, std::string_view pointer, Diagnostics* sink) {
    const std::string p(pointer);
    ObjectReader reader(&object, p, sink);
    NoteRandom random;
    random.raw = object;
    random.vel = reader.number("vel").value_or(0.0);
    random.nudge = reader.number("nudge").value_or(0.0);
    random.pan = reader.number("pan");
    if (const JsonValue* params = readObjectMember(reader, "params"))
        random.params = readNamedValues(*params, childPointer(p, "params"), sink, NamedValueKind::Numbers);
    random.keptMembers = reader.unreadMembers();
    return random;
}

JsonValue writeNoteRandom(const NoteRandom& random) {
    JsonValue out = makeJsonObject();
    if (random.vel != 0.0) putNumber(out, "vel", random.vel);
    if (random.nudge != 0.0) putNumber(out, "nudge", random.nudge);
    if (random.pan) putNumber(out, "pan", *random.pan);
    if (!random.params.empty()) setMemberIn(out.members, "params", writeNamedValues(random.params));
    mergeKeptMembers(out, random.keptMembers, random.raw);
    return out;
}

}  // namespace tavi::tm
