#pragma once

#include <ostream>
#include <string>

#include "engine/model/machine_kind.h"
#include "engine/model/part.h"
#include "engine/model/project.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"

namespace tavi::tm {

// Writer of the older JSON project and kit format, in one fixed layout put
// together by hand, so the same record always gives the same bytes. Its one
// use is the kit snapshot: the kit browser compares the text of the current
// part with the one it took when the kit was last loaded or saved, so every
// piece of the layout must be deterministic and cheap to build.
//
// Numbers that are not finite are written as null (the reader then takes
// the member's default) and at most eight tracks are written, whatever the
// part's track count holds, so the text always stays JSON the reader takes.

/// The part with every step reset, as legacy project text; the part itself is not changed.
std::string kitToLegacyJson(const Part& part);

/// The project's first part and its sample slots as legacy project text.
std::string writeLegacyProject(const Project& project);

/// Appends the pattern object of the part.
void writeLegacyPattern(std::ostream& out, const Part& part);

/// Appends the part's "tracks" member: the tracks in use with their steps that are on.
void writeLegacyTracks(std::ostream& out, const Part& part);

/// Appends the part's "kit" member: details, the sounds the tracks reach and the macros.
void writeLegacyKit(std::ostream& out, const Part& part);

/// Appends one sound object on one line.
void writeLegacySound(std::ostream& out, const Sound& sound);

/// Appends one step object on one line; `kind` names the parameters of its locks.
void writeLegacyStep(std::ostream& out, const Step& step, int index, MachineKind kind);

/// The text with backslash, double quote, line feed, carriage return and tab escaped.
std::string escapeLegacyString(const std::string& text);

/// A whole number below 1e15 in plain digits, any other finite number with six significant
/// digits, and null for a number that is not finite.
std::string formatLegacyNumber(double value);

}  // namespace tavi::tm
