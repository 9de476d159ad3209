#include "storage/json/json_number_text.h"

#include <cfloat>
#include <cmath>

#include "storage/json/json_member_index.h"

namespace tavi::tm {

namespace {

// Doubles at or beyond this magnitude round to infinity as floats (FLT_MAX plus half its
// last step, a tie that rounds away from FLT_MAX's odd mantissa).
constexpr double kFloatOverflow = static_cast<double>(FLT_MAX) + 0x1p103;

// Rounds to float the way the hardware does, without the undefined behaviour of converting
// an out-of-range double.
float roundToFloat(double d) {
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
        if (std::fabs(d) >= kFloatOverflow) return std::signbit(d) ? -INFINITY : INFINITY;
        return std::signbit(d) ? -FLT_MAX : FLT_MAX;
    }
    return static_cast<float>(d);
}

bool isFloatValue(double d) { return static_cast<double>(roundToFloat(d)) == d; }

}  // namespace

float documentFloat(double value, float fallback) {
    if (std::isnan(value)) return fallback;
    if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

bool numberSpellingStillFits(double previous, double current) {
    if (previous == current) return true;
    return isFloatValue(current) && roundToFloat(previous) == roundToFloat(current);
}

void adoptPreviousNumberText(JsonValue& fresh, const JsonValue& previous) {
    if (fresh.kind != previous.kind) return;
    switch (fresh.kind) {
    case JsonKind::Number:
        if (numberSpellingStillFits(previous.number, fresh.number)) {
            fresh.number = previous.number;
            fresh.numberText = previous.numberText;
        }
        break;
    case JsonKind::Object: {
        const JsonMemberIndex before(previous.members);
        for (JsonMember& m : fresh.members) {
            if (const JsonValue* p = before.find(m.key)) adoptPreviousNumberText(m.value, *p);
        }
        break;
    }
    case JsonKind::Array:
        if (fresh.items.size() == previous.items.size()) {
            for (std::size_t i = 0; i < fresh.items.size(); ++i)
                adoptPreviousNumberText(fresh.items[i], previous.items[i]);
        }
        break;
    default:
        break;
    }
}

}  // namespace tavi::tm
