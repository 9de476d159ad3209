#include "documents/kits/kit_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "clip/fixed_text.h"
#include "clip/told_values.h"
#include "documents/kits/builtin_kits.h"
#include "documents/legacy/legacy_reader.h"
#include "documents/state/json_pointer.h"
#include "documents/state/project_state.h"
#include "documents/state/state_macros.h"
#include "documents/told/opened_ranges.h"
#include "documents/told/opened_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/param_catalogue.h"
#include "storage/file_io.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "storage/out_of_memory.h"
#include "storage/zip/zip_reader.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kBuiltinPrefix = "builtin:";
constexpr std::size_t kMaxBuiltinDigits = 9;  // any more could overflow an int
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kKitPluginVersion = "0.0.6";

void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The built-in kit a reference names, or -1.
int builtinIndex(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxBuiltinDigits) return -1;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < factoryKitCount() ? value : -1;
}

bool readWholeText(const std::string& path, std::string& text) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in.is_open()) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The state reader's words are a project's, whose next save writes back what
// it could not use; a kit load drops it with the document, so its messages
// do not say "kept".
std::string withoutKept(std::string message) {
  static constexpr std::pair<std::string_view, std::string_view> kRewords[] = {
      {"is kept but ", "is "},   {"are kept but ", "are "}, {"kept but ", ""},  {"kept as written, ", ""},
      {"; kept as written", ""}, {"; kept, and ", "; "},    {"; kept, ", "; "}, {"; kept", ""}};
  for (const auto& [from, to] : kRewords)
    for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
      message.replace(at, from.size(), to);
  return message;
}

// What a project's save of a kit load writes: the members this build reads and writes, which a
// kit's save may still leave out. Written only when a word needs it: most loads need none, and
// the save costs as much as the load.
class ProjectSaveOfLoad {
public:
  void keep(std::unique_ptr<Project> project, std::vector<std::string> sampleRefs) {
    project_ = std::move(project);
    sampleRefs_ = std::move(sampleRefs);
  }

  const JsonValue& document() {
    if (project_ != nullptr) {
      document_ = writeProjectState(*project_, sampleRefs_, StateKind::Project, kKitPluginVersion, "");
      project_.reset();
    }
    return document_;
  }

private:
  std::unique_ptr<Project> project_;
  std::vector<std::string> sampleRefs_;
  JsonValue document_;
};

// A state document the product wrote: read into a fresh project, of which the part is kept. When
// `used` is given it keeps what it needs to write a project's save of that load.
bool loadInstanceKit(const JsonValue& document, Part& out, std::string* error, Diagnostics* sink,
                     ProjectSaveOfLoad* used) {
  std::unique_ptr<Project> project = makeProjectRecord();
  std::vector<std::string> sampleRefs;
  Diagnostics diagnostics;
  if (!readInstanceDocument(document, *project, sampleRefs, &diagnostics)) {
    setError(error, diagnostics.empty() ? "not a Tavimorra kit" : diagnostics.front().message);
    return false;
  }
  out = project->part;
  if (used != nullptr) used->keep(std::move(project), std::move(sampleRefs));
  if (sink != nullptr)
    for (Diagnostic& d : diagnostics) {
      d.message = withoutKept(std::move(d.message));
      sink->push_back(std::move(d));
    }
  return true;
}

// An older kit or project, read from the document as parsed; the document itself stays as the
// file spells it, for the words about values the load moves.
bool loadLegacyKit(const JsonValue& document, Part& out, std::string* error, Diagnostics* sink) {
  JsonValue read = document;
  std::unique_ptr<Project> project = makeProjectRecord();
  if (!readLegacyDocument(read, *project, error, sink)) return false;
  out = project->part;
  return true;
}

// The document a kit save writes for the part: its kit and track settings, never a groove.
JsonValue kitDocument(const Part& part) {
  std::unique_ptr<Project> project = makeProjectRecord();
  project->part = part;
  for (Track& track : project->part.tracks) track.steps.fill(Step{});
  assignUniqueIds(project->part);
  return writeProjectState(*project, {}, StateKind::Kit, kKitPluginVersion, "");
}

constexpr std::string_view kNotKept = "a save of the kit will not keep it";

// Members of an opened kit that its save writes of its own: the groove, which the load hands
// to the part and a kit file never carries, and the build that wrote the file.
bool keptByNoKit(const std::string& pointer) {
  return pointer == "/audition" || pointer.starts_with("/audition/") || pointer == "/pluginVersion";
}

// The number a written value spells: the save writes a float by its own shortest text.
double writtenNumber(const JsonValue& value) {
  double number = value.number;
  if (!value.numberText.empty())
    std::from_chars(value.numberText.data(), value.numberText.data() + value.numberText.size(), number);
  return number;
}

bool sameKitValue(const JsonValue& read, const JsonValue& written) {
  if (read.kind != written.kind) return false;
  switch (read.kind) {
    case JsonKind::Number:
      return read.number == writtenNumber(written) || (std::isnan(read.number) && std::isnan(written.number));
    case JsonKind::Bool:
      return read.boolean == written.boolean;
    case JsonKind::String:
      return read.text == written.text;
    case JsonKind::Array:
      return read.items.size() == written.items.size() &&
             std::equal(read.items.begin(), read.items.end(), written.items.begin(), sameKitValue);
    case JsonKind::Object:
      return read.members.size() == written.members.size() &&
             std::all_of(read.members.begin(), read.members.end(), [&](const JsonMember& m) {
               const JsonValue* other = findJsonMember(written, m.key);
               return other != nullptr && sameKitValue(m.value, *other);
             });
    case JsonKind::Null:
      return true;
  }
  return false;
}

constexpr std::string_view kSavedAsWords = "saved as ";

// The load's word about a member, made to say only how it is read or played: what a project's
// save writes of the member, a kit's does not. A word that says nothing but the save loses it.
void sayPlayedOnly(Diagnostic& word) {
  for (const std::string_view from : {"read and saved as", "played and saved as"})
    if (const std::size_t at = word.message.find(from); at != std::string::npos) {
      word.message.replace(at, from.size(), std::string(from.substr(0, from.find(" and "))) + " as");
      return;
    }
  const std::size_t at = word.message.rfind("; " + std::string(kSavedAsWords));
  if (at != std::string::npos) word.message.erase(at);
}

// The load's word about a member, turned to say that the kit's save does not keep it.
void sayNotKept(Diagnostic& word) {
  sayPlayedOnly(word);
  word.message += "; " + std::string(kNotKept);
}

// Says at `pointer` that the kit's save will not keep what the file held there: on the load's
// own word about the member when there is one, else on a word of its own. The word that the
// text was mended to UTF-8 is about what the save does keep.
void tellNotKept(Diagnostics& said, const std::string& pointer, const JsonValue& read, const JsonValue* written,
                 ProjectSaveOfLoad& used) {
  Diagnostic* word = nullptr;
  bool toldWithin = false;
  for (Diagnostic& d : said) {
    if (d.message.find("U+FFFD") != std::string::npos) continue;
    // An object the save leaves out takes with it what the load said it saves of its members.
    if (written == nullptr && d.pointer.starts_with(pointer + "/") && d.message.find("saved as") != std::string::npos &&
        d.message.find(kNotKept) == std::string::npos) {
      sayNotKept(d);
      toldWithin = true;
    }
    if (d.pointer != pointer) continue;
    // A word that names the value the save writes already tells it, where the save holds one; a
    // destination's word names the key the save writes it under.
    if (written != nullptr && d.message.find("saved as") != std::string::npos) return;
    if (d.code == kMacroDestKeyCode) return;
    if (word == nullptr) word = &d;
  }
  if (word != nullptr)
    sayNotKept(*word);
  else if (written == nullptr && toldWithin)
    addWarning(&said, "kit-not-kept", pointer, "Read with its members as told; " + std::string(kNotKept));
  else if (written == nullptr && valueAtPointer(used.document(), pointer) != nullptr)
    addWarning(&said, "kit-not-kept", pointer, "Used when the kit loads; " + std::string(kNotKept));
  else if (written == nullptr)
    addWarning(&said, "kit-not-kept", pointer, "Not used by this build; " + std::string(kNotKept));
  else
    addWarning(&said, "kit-not-kept", pointer,
               "Read as " + valueAsRead(read) + ", used as " + valueAsRead(*written) + "; " + std::string(kNotKept));
}

// Walks the opened kit beside what its save writes: every member the save lacks or holds
// otherwise is told once, where it differs. `used` is what a project's save of the load writes.
void tellWhatTheSaveDrops(const JsonValue& read, const JsonValue* written, const std::string& pointer,
                          ProjectSaveOfLoad& used, Diagnostics& said) {
  if (keptByNoKit(pointer)) return;
  if (written != nullptr && read.kind == JsonKind::Object && written->kind == JsonKind::Object) {
    for (const JsonMember& m : read.members)
      tellWhatTheSaveDrops(m.value, findJsonMember(*written, m.key), childPointer(pointer, m.key), used, said);
    return;
  }
  if (written != nullptr && read.kind == JsonKind::Array && written->kind == JsonKind::Array) {
    for (std::size_t i = 0; i < read.items.size(); ++i)
      tellWhatTheSaveDrops(read.items[i], i < written->items.size() ? &written->items[i] : nullptr,
                           pointer + "/" + std::to_string(i), used, said);
    return;
  }
  if (written == nullptr || !sameKitValue(read, *written)) tellNotKept(said, pointer, read, written, used);
}

// The value a word names after "saved as", or nothing where its words name none ("no group").
std::optional<JsonValue> savedValueNamed(const std::string& message, std::size_t at) {
  const std::string words = message.substr(at + kSavedAsWords.size());
  JsonParser parser(words);
  JsonValue value;
  std::string failure;
  if (!parseJsonDocument(parser, value, failure)) return std::nullopt;
  return value;
}

// The last token of a pointer, unescaped: the key of the member it names.
std::string lastKeyOf(const std::string& pointer) {
  std::string key = pointer.substr(pointer.rfind('/') + 1);
  for (std::size_t at = key.find('~'); at != std::string::npos && at + 1 < key.size(); at = key.find('~', at + 1))
    key.replace(at, 2, key[at + 1] == '1' ? "/" : "~");
  return key;
}

// Whether the kit's save holds what a word of the load says is saved at its member: the value it
// names, the key it gives (a renamed id), or no member where its words name no value.
bool kitSaveHolds(const Diagnostic& word, std::size_t at, const JsonValue* written) {
  const std::optional<JsonValue> named = savedValueNamed(word.message, at);
  if (!named) return written == nullptr;
  if (written == nullptr) return false;
  if (named->kind == JsonKind::String && named->text == lastKeyOf(word.pointer)) return true;
  return sameKitValue(*written, *named) || sameKitValue(*named, *written);
}

// The load's words say what a project's save writes. Where a kit's save writes something else, a
// word that names the save is made to say what the kit's save holds, or that it will not keep it.
// The groove plays from the load but no kit file carries it, so what a word says the save holds
// of it is not kept.
void tellWhatTheKitSaveHolds(Diagnostics& said, const JsonValue& written) {
  for (Diagnostic& word : said) {
    const std::size_t at = word.message.rfind(kSavedAsWords);
    if (at == std::string::npos || word.message.find(kNotKept) != std::string::npos) continue;
    if (keptByNoKit(word.pointer)) {
      if (word.pointer.starts_with("/audition/")) sayNotKept(word);
      continue;
    }
    const JsonValue* holds = valueAtPointer(written, word.pointer);
    if (kitSaveHolds(word, at, holds)) continue;
    if (holds == nullptr) {
      sayNotKept(word);
    } else {
      sayPlayedOnly(word);
      word.message += "; a save of the kit writes " + valueAsRead(*holds);
    }
  }
}

bool readKitFile(const std::string& path, Part* out, std::string* error, Diagnostics* diagnostics) {
  std::string text;
  if (!readWholeText(path, text)) {
    setError(error, "cannot open " + path);
    return false;
  }
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  // Archives are the project's packages; no kit is one. Said as such, not as text that does not parse.
  if (isZipMagic(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
    setError(error, "The file is a project package, not a kit: open it as a project");
    return false;
  }

  // Parts are large; the one being filled lives on the heap and reaches `out` only on success.
  auto part = std::make_unique<Part>();
  JsonValue document;
  std::string message;
  JsonParser parser(text);
  const bool parsed = parseJsonDocument(parser, document, message);
  // An object that is neither of ours nor holds patterns or samples would load as an empty kit.
  if (parsed && document.kind == JsonKind::Object && !isInstanceKind(document) &&
      findJsonMember(document, "patterns") == nullptr && findJsonMember(document, "samples") == nullptr) {
    setError(error, "the file is not a kit this program can read: it has neither patterns nor samples");
    return false;
  }
  const bool instance = parsed && isInstanceKind(document);
  const FileKeys fileKeys = instance ? fitOpenedText(document, diagnostics) : FileKeys{};
  const std::size_t firstWord = diagnostics != nullptr ? diagnostics->size() : 0;
  ProjectSaveOfLoad used;
  bool loaded = false;
  if (instance)
    loaded = loadInstanceKit(document, *part, error, diagnostics, diagnostics ? &used : nullptr);
  else if (parsed)
    loaded = loadLegacyKit(document, *part, error, diagnostics);
  else
    setError(error, message);
  // An older kit's moved values are told as its file spells them, as an older project's are.
  if (loaded && !instance && parsed)
    bringLegacyPartIntoRange(*part, document, diagnostics);
  else if (loaded)
    bringOpenedPartIntoRange(*part, instance ? OpenedForm::Instance : OpenedForm::Legacy, diagnostics);
  // A kit is loaded into the part and saved from it, so its file keeps nothing the part does
  // not hold: the load says what that leaves out.
  if (loaded && instance && diagnostics != nullptr) {
    const JsonValue written = kitDocument(*part);
    tellWhatTheSaveDrops(document, &written, "", used, *diagnostics);
    tellWhatTheKitSaveHolds(*diagnostics, written);
  }
  // The words above read the document under its fresh ids; the user reads the file.
  if (diagnostics != nullptr) pointAtFileKeys(std::span(*diagnostics).subspan(firstWord), fileKeys);
  if (loaded && out != nullptr) *out = *part;
  return loaded;
}

bool writeKitFile(const std::string& path, const Part& part, std::string* error) {
  const std::string text = toPrettyJson(kitDocument(part));

  // Written beside the kit and renamed over it once complete, so a failed
  // save leaves the old kit whole; the temporary name ends in no kit suffix,
  // so a leftover is never listed.
  std::string failure;
  if (!replaceFileContents(path, std::vector<std::uint8_t>(text.begin(), text.end()), &failure)) {
    setError(error, failure == "short write" ? "write failed: " + path : "cannot open " + path + " for writing");
    return false;
  }
  return true;
}

// The drum machine's halves that can play a recorded slot, and the type that does.
constexpr const char* kDrumHalves[] = {"exc1_", "exc2_", "res_"};
constexpr int kRecordedHalfType = 4;
constexpr float kLastSlot = 63.0f;  // a recorded half's aux1 holds its slot as a fraction of this

float soundValue(const Sound& sound, const std::string& id) {
  const int index = paramIndexById(sound.machine, id.c_str());
  return index >= 0 && index < static_cast<int>(sound.params.size()) ? sound.params[static_cast<std::size_t>(index)]
                                                                     : -1.0f;
}

int slotOf(float value) { return std::clamp(static_cast<int>(std::lround(value)), 0, static_cast<int>(kLastSlot)); }

std::vector<int> slotsPlayedBy(const Sound& sound) {
  std::vector<int> slots;
  switch (sound.machine) {
    case MachineKind::Sample:
    case MachineKind::Granular:
      if (sound.layers.zoneCount > 0) {
        const int zones = std::min<int>(sound.layers.zoneCount, static_cast<int>(sound.layers.slot.size()));
        for (int z = 0; z < zones; ++z) slots.push_back(slotOf(sound.layers.slot[static_cast<std::size_t>(z)]));
      } else {
        slots.push_back(slotOf(soundValue(sound, "slot")));
      }
      break;
    case MachineKind::Va:
      break;
    default:
      for (const char* half : kDrumHalves) {
        if (slotOf(soundValue(sound, std::string(half) + "type")) != kRecordedHalfType) continue;
        const float aux1 = std::clamp(soundValue(sound, std::string(half) + "aux1"), 0.0f, 1.0f);
        slots.push_back(slotOf(aux1 * kLastSlot));
      }
      break;
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

}  // namespace

std::vector<KitSoundSlots> kitSoundSlots(const Part& part) {
  std::vector<KitSoundSlots> out;
  std::array<bool, kSoundsPerPart> seen{};
  const int tracks = std::min<int>(part.numTracks, static_cast<int>(part.tracks.size()));
  for (int t = 0; t < tracks; ++t) {
    const int sound = part.tracks[static_cast<std::size_t>(t)].soundIndex;
    if (sound < 0 || sound >= static_cast<int>(part.sounds.size()) || seen[static_cast<std::size_t>(sound)]) continue;
    seen[static_cast<std::size_t>(sound)] = true;
    const Sound& s = part.sounds[static_cast<std::size_t>(sound)];
    std::vector<int> slots = slotsPlayedBy(s);
    if (slots.empty()) continue;
    std::string name(fixedText(s.name));
    if (name.empty()) name = "Track " + std::to_string(t + 1);
    out.push_back(KitSoundSlots{std::move(name), std::move(slots)});
  }
  return out;
}

bool loadKitRef(const std::string& ref, Part* out, std::string* error, Diagnostics* diagnostics) {
  if (!ref.starts_with(kBuiltinPrefix)) return loadKitFile(ref, out, error, diagnostics);
  try {
    const int index = builtinIndex(std::string_view(ref).substr(kBuiltinPrefix.size()));
    if (index < 0) {
      setError(error, "no such built-in kit: " + ref);
      return false;
    }
    if (out != nullptr) *out = buildFactoryKit(index);
    return true;
  } catch (const std::bad_alloc&) {
    setError(error, notEnoughMemoryToOpen(ref));
    return false;
  }
}

bool loadKitFile(const std::string& path, Part* out, std::string* error, Diagnostics* diagnostics) {
  try {
    return readKitFile(path, out, error, diagnostics);
  } catch (const std::bad_alloc&) {
    setError(error, notEnoughMemoryToOpen(path));
    return false;
  }
}

bool saveKitFile(const std::string& path, const Part& part, std::string* error) {
  try {
    return writeKitFile(path, part, error);
  } catch (const std::bad_alloc&) {
    // The kit is written beside the old one and renamed over it only once complete.
    setError(error, kNotEnoughMemoryToSave);
    return false;
  }
}

bool deleteKitFile(const std::string& path, std::string* error) {
  std::error_code code;
  const bool removed = std::filesystem::remove(std::filesystem::path(path), code);
  if (removed && !code) return true;
  setError(error, "cannot delete " + path + (code ? ": " + code.message() : std::string()));
  return false;
}

}  // namespace tavi::tm
