#include "documents/told/save_rewrites.h"

#include <gtest/gtest.h>

#include "documents/project/project_loader.h"
#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

// JSON has no spelling for a number that is not finite: a save writes null in its place. A member
// the open already has a word for keeps that one word, which then names the number and the null.
TEST(ToldRewrites, ANumberThatIsNotFiniteIsToldOnceWithWhatTheSaveHolds) {
    struct Case {
        std::vector<std::string> path;
        const char* spelled;
        const char* pointer;
        const char* told;
    };
    const Case cases[] = {
        {{"state", "sounds", "kick", "params", "res_decay"}, "-NaN", "/state/sounds/kick/params/res_decay",
         "unknown-value /state/sounds/kick/params/res_decay: Not a value this parameter takes (-NaN); kept, default "
         "used; saved as null"},
        {{"state", "sounds", "kick", "later"}, "-Infinity", "/state/sounds/kick/later",
         "not-finite /state/sounds/kick/later: Not a finite number (-Infinity); saved as null"},
        // The note no step takes is saved as read, after the note the groove makes at 0.
        {{"audition", "notes", "0", "at"}, "-NaN", "/audition/notes/0/at",
         "not-finite /audition/notes/0/at: Not a finite number (-NaN); saved as null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        JsonValue document = testing::baseDocument();
        setJsonMember(document, "extensions", parsedJson(R"(["com.orvandell.audition/1"])"));
        setJsonMember(document, "audition",
                      parsedJson(R"({"kind": "clip", "spec": "1.0", "extensions": ["com.orvandell.voices/1"],
                                     "length": 4, "notes": [{"at": 1, "voice": "v1"}, {"at": 0, "voice": "v1"}]})"));
        JsonValue* at = &document;
        for (std::size_t i = 0; i + 1 < c.path.size(); ++i)
            at = at->kind == JsonKind::Array ? &at->items[std::stoul(c.path[i])] : findJsonMember(*at, c.path[i]);
        setJsonMember(*at, c.path.back(), makeJsonNumber(987654321.125));
        std::string text = writeJson(document);
        text.replace(text.find("987654321.125"), 13, c.spelled);

        auto project = makeProjectRecord();
        SamplePool pool;
        Diagnostics said;
        std::string error;
        ASSERT_TRUE(loadProjectBytes(std::vector<std::uint8_t>(text.begin(), text.end()), *project, pool, &error, &said))
            << error;
        Diagnostics here;
        for (const Diagnostic& d : said)
            if (d.pointer == c.pointer) here.push_back(d);
        EXPECT_EQ(testing::describe(here), std::vector<std::string>{c.told});
    }
}

}  // namespace
}  // namespace tavi::tm
