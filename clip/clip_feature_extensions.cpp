#include "clip/clip_feature_extensions.h"

#include <algorithm>

namespace tavi::tm {

namespace {

bool noteUsesVoices(const ClipNote& n) {
    return !n.voice.empty() || n.tune.has_value() || !n.sound.empty();
}

bool noteUsesParams(const ClipNote& n) { return !n.set.empty() || !n.add.empty(); }

// Velocity and timing randomness are part of the base format; pan and parameters are not.
bool noteUsesRandom(const ClipNote& n) {
    return n.rand.has_value() && (n.rand->pan.has_value() || !n.rand->params.empty());
}

bool noteUsesSlide(const ClipNote& n) { return n.slide; }

template <typename Record, typename Test>
bool anyReadable(const std::vector<Record>& records, Test test) {
    return std::any_of(records.begin(), records.end(),
                       [&](const Record& r) { return !r.keptRaw && test(r); });
}

}  // namespace

std::vector<ExtensionId> clipFeatureExtensions(const Clip& clip) {
    const auto namesVoice = [](const auto& r) { return !r.voice.empty(); };
    const bool voices = !clip.voices.empty() || !clip.sounds.empty() ||
                        anyReadable(clip.swing, namesVoice) ||
                        anyReadable(clip.lanes, namesVoice) ||
                        anyReadable(clip.notes, noteUsesVoices);

    std::vector<ExtensionId> ids;
    if (voices) ids.push_back({"com.orvandell.voices", 1});
    if (anyReadable(clip.notes, noteUsesParams)) ids.push_back({"com.orvandell.per-note-params", 1});
    if (anyReadable(clip.notes, noteUsesRandom)) ids.push_back({"com.orvandell.note-random", 1});
    if (anyReadable(clip.notes, noteUsesSlide)) ids.push_back({"com.orvandell.slide", 1});
    return ids;
}

}  // namespace tavi::tm
