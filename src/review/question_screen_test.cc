// Question screens drawn on the fake console at a fixed clock reading, so
// every draw (the right slot and each distractor) is known.
#include "review/question_screen.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/program_end.h"
#include "review/random_draw.h"
#include "testing/fake_console.h"
#include "testing/recording_sink.h"
#include "testing/review_fixture.h"
#include "topics/term_table.h"

namespace review {
namespace {

using Entry = testing_fakes::TermEntry;

// Term numbers count from 1, so kWeather[0] is term 1. No text here is long enough to wrap, which
// fixes the rows the tests read: term on 1, choices on 3, 5, 7 and 9, question on 11, verdict on
// 13.
const std::vector<Entry> kWeather = {
    {"Barometer", "Measures air pressure"},
    {"Hygrometer", "Measures humidity"},
    {"Anemometer", "Measures wind speed"},
    {"Rain gauge", "Measures rainfall"},
};

// Row `n` (from 1) of a screen text.
std::string Row(const std::string& screen, int n) {
  // A row past the end comes back empty as long as the text ends in a newline, because the failing
  // getline still clears `row`. Without that final newline the last row would be returned again.
  std::istringstream rows(screen);
  std::string row;
  for (int i = 0; i < n && std::getline(rows, row); ++i) {
  }
  return row;
}

// The colour row of `text` in light grey, with column `column` (from 1)
// shown in `colour`.
std::string Painted(std::string text, int column, char colour) {
  // Spaces stay spaces, as in the expected colour rows. Painting a column with '7' changes
  // nothing, so such a call means a row that is grey throughout.
  for (char& c : text) c = c == ' ' ? ' ' : '7';
  text[column - 1] = colour;
  return text;
}

class QuestionScreen : public testing_fakes::ReviewTest {
 protected:
  void LoadTopic(const std::vector<Entry>& entries) { SetTerms(entries); }

  // Holds one screen for each key read, taken before the key takes effect: [0] is the question as
  // first asked, [1] shows what the first key did. The size therefore also checks how many keys
  // were read.
  const std::vector<std::string>& Screens() const {
    return fake.backend.screensAtKeys;
  }

  ReviewTally tally;
};

// Each round takes two keys, the answer and one more to leave the verdict, hence "B " and two
// screens.
TEST_F(QuestionScreen, RightAnswerScreenAndColours) {
  LoadTopic(kWeather);
  fake.Type("B ");
  AskTerm(4, false, 1, tally);

  ASSERT_EQ(Screens().size(), 2u);
  const std::string question =
      "Barometer:\n"
      "\n"
      "A:  Measures humidity\n"
      "\n"
      "B:  Measures air pressure\n"
      "\n"
      "C:  Measures wind speed\n"
      "\n"
      "D:  Measures rainfall\n"
      "\n"
      "Which choice is most correct?\n";
  EXPECT_EQ(Screens()[0], question);
  EXPECT_EQ(Screens()[1], question +
                              "\n"
                              "Very Good, B is correct!\n"
                              "\n"
                              "Press any key to proceed.\n");
  // At the second key the verdict is up. Only the letter B is coloured, in the choice row and in
  // the verdict, where it stands in column 12 after the eleven characters of "Very Good, ".
  const std::string& colours = fake.backend.coloursAtKeys[1];
  EXPECT_EQ(Row(colours, 1), Painted("Barometer:", 1, '7'));
  EXPECT_EQ(Row(colours, 5), Painted("B:  Measures air pressure", 1, 'A'));
  EXPECT_EQ(Row(colours, 11), Painted("Which choice is most correct?", 1, '7'));
  EXPECT_EQ(Row(colours, 13), Painted("Very Good, B is correct!", 12, 'A'));
  // The verdict colour must not leak into whatever is printed next.
  EXPECT_EQ(fake.console.screen.foreground, 7);
  EXPECT_EQ(tally.rightCount, 1);
  EXPECT_EQ(tally.wrongCount, 0);
}

// Two rounds of two keys give four screens. The clock stands still, so the new order of
// distractors in the second round comes from the low byte of randomState, which RandomBetween
// carries from draw to draw. Comparing the whole third screen also shows that no verdict row is
// left over.
TEST_F(QuestionScreen, WrongAnswerAsksAgainOnAFreshScreen) {
  LoadTopic(kWeather);
  fake.Type("cxbx");  // lower case counts as upper case
  AskTerm(4, false, 2, tally);

  ASSERT_EQ(Screens().size(), 4u);
  EXPECT_EQ(Screens()[1],
            "Hygrometer:\n"
            "\n"
            "A:  Measures air pressure\n"
            "\n"
            "B:  Measures humidity\n"
            "\n"
            "C:  Measures wind speed\n"
            "\n"
            "D:  Measures rainfall\n"
            "\n"
            "Which choice is most correct?\n"
            "\n"
            "C is incorrect.\n"
            "\n"
            "Press any key to proceed.\n");
  EXPECT_EQ(Row(fake.backend.coloursAtKeys[1], 13),
            Painted("C is incorrect.", 1, 'C'));
  // The same term again, with the distractors drawn anew.
  EXPECT_EQ(Screens()[2],
            "Hygrometer:\n"
            "\n"
            "A:  Measures wind speed\n"
            "\n"
            "B:  Measures humidity\n"
            "\n"
            "C:  Measures rainfall\n"
            "\n"
            "D:  Measures air pressure\n"
            "\n"
            "Which choice is most correct?\n");
  EXPECT_EQ(Row(Screens()[3], 13), "Very Good, B is correct!");
  // The tally counts answers, not terms: one term asked twice adds one to each side.
  EXPECT_EQ(tally.rightCount, 1);
  EXPECT_EQ(tally.wrongCount, 1);
}

// Notes, each time a new verdict is first shown, whether a tone was already
// queued and how many answers the tally held. Every key comes a second after
// the one before, so the tones of one verdict are over by the next.
class VerdictWatch : public testing_fakes::FakeBackend {
 public:
  struct Seen {
    std::string verdict;
    bool toneQueued;
    std::int32_t answers;
    bool operator==(const Seen&) const = default;
  };

  VerdictWatch(testing_fakes::FakeClock& clock, sound::Speaker& speaker,
               const ReviewTally& tally)
      : clock(clock), speaker(speaker), tally(tally) {}

  void Show(const console::Screen& screen,
            std::string_view streamBytes) override {
    // Show may run many times with the same verdict up, so an entry is made only when row 13
    // changes to a new text. The tone test compares the moment the speaker falls silent with the
    // present: a later moment means that a tone is already queued.
    std::string verdict = Row(console::ScreenText(screen), 13);
    if (!verdict.empty() && verdict != lastVerdict) {
      seen.push_back({.verdict = verdict,
                      .toneQueued = testing_fakes::SpeakerProbe::SilentAt(
                                        speaker) > clock.monotonic,
                      .answers = tally.rightCount + tally.wrongCount});
    }
    // Stored even when empty, so a question screen in between lets the same verdict be noted again
    // in the next round.
    lastVerdict = verdict;
    FakeBackend::Show(screen, streamBytes);
  }
  console::KeyRead ReadKey(int timeoutMs) override {
    // Only a read that may wait moves the clock; a poll with timeout 0 leaves it alone, so polling
    // cannot make a tone seem finished.
    if (timeoutMs != 0) clock.monotonic += 1'000'000'000;
    return FakeBackend::ReadKey(timeoutMs);
  }

  std::vector<Seen> seen;

 private:
  testing_fakes::FakeClock& clock;
  sound::Speaker& speaker;
  // A reference, not a copy, because Show must see the counts as AskTerm changes them.
  const ReviewTally& tally;
  std::string lastVerdict;
};

TEST_F(QuestionScreen, TonesComeAfterTheVerdictWhenSoundIsOn) {
  struct Tone {
    int frequency;
    // So 66 periods last two ticks and 33 last one.
    int periods;  // 33 timer periods to a clock tick
    bool operator==(const Tone&) const = default;
  };
  struct {
    bool soundOn;
    std::vector<Tone> want;
  } kCases[] = {
      {true, {{60, 66}, {200, 33}, {300, 33}}},
      {false, {}},
  };
  LoadTopic(kWeather);
  for (const auto& c : kCases) {
    // gtest runs SetUp once per test, so each case calls it again to start from the same fixture
    // state. The expected letters depend on the same draws in both cases.
    SetUp();
    testing_fakes::RecordingSpeaker recording(fake);
    ReviewTally caseTally;
    VerdictWatch watch(fake.clock, recording.speaker, caseTally);
    // The watch takes the place of the fixture's backend, so the keys are queued in the watch
    // itself. The pointer has to be put back below, since the watch dies at the end of the loop
    // body while the console lives on.
    fake.console.backend = &watch;
    watch.keys = {"C", " ", "B", " "};  // wrong, then right
    AskTerm(4, c.soundOn, 2, caseTally);
    fake.console.backend = &fake.backend;

    std::vector<Tone> tones;
    for (const sound::SinkTone& t : recording.Tones()) {
      tones.push_back({.frequency = t.frequency, .periods = t.periods});
    }
    EXPECT_EQ(tones, c.want) << "sound " << c.soundOn;
    // Counted and on the screen before its tone starts.
    EXPECT_EQ(
        watch.seen,
        (std::vector<VerdictWatch::Seen>{
            {.verdict = "C is incorrect.", .toneQueued = false, .answers = 1},
            {.verdict = "Very Good, B is correct!",
             .toneQueued = false,
             .answers = 2}}))
        << "sound " << c.soundOn;
  }
}

// Covers the characters next to the accepted ones, control keys, extended keys and a NUL, which
// needs the (1, '\0') constructor because a literal would end at it. Eight ignored keys, the
// answer and the key after the verdict make ten screens.
TEST_F(QuestionScreen, OtherKeysLeaveTheScreenUnchanged) {
  LoadTopic(kWeather);
  for (std::string key :
       {std::string("1"), std::string("E"), std::string("e"), std::string("\r"),
        std::string("\x1b"), testing_fakes::ExtendedKey(72),
        testing_fakes::ExtendedKey(59), std::string(1, '\0')}) {
    fake.Press(key);
  }
  fake.Type("B ");
  AskTerm(4, false, 1, tally);

  ASSERT_EQ(Screens().size(), 10u);
  // Screen i is taken after i ignored keys, so 1 to 8 cover all eight; the last of them is the
  // screen on which B is then pressed.
  for (size_t i = 1; i < 9; ++i)
    EXPECT_EQ(Screens()[i], Screens()[0]) << "key " << i;
  EXPECT_EQ(Row(Screens()[9], 13), "Very Good, B is correct!");
  EXPECT_EQ(tally.rightCount, 1);
  EXPECT_EQ(tally.wrongCount, 0);
}

// With fewer than four terms the distractors run out and the remaining slots keep just their
// letter. With two terms, B holds the right definition, the one distractor goes into A, the first
// free slot, and C and D stay empty.
TEST_F(QuestionScreen, SmallTopicsAndEmptyDefinitions) {
  // At this clock reading the right slot is B every time.
  struct {
    const char* in;
    std::vector<Entry> topic;
    std::int16_t term;
    std::vector<std::string> wantChoices;
  } kCases[] = {
      {"one term",
       {kWeather[0]},
       1,
       {"A:", "B:  Measures air pressure", "C:", "D:"}},
      {"two terms",
       {kWeather[0], kWeather[1]},
       1,
       {"A:  Measures humidity", "B:  Measures air pressure", "C:", "D:"}},
      {"three terms",
       {kWeather[0], kWeather[1], kWeather[2]},
       1,
       {"A:  Measures humidity", "B:  Measures air pressure",
        "C:  Measures wind speed", "D:"}},
      // The term's own empty definition keeps its slot; the answer B is the
      // letter that shows it.
      {"own definition empty",
       {{"Barometer", ""}, kWeather[1], kWeather[2], kWeather[3]},
       1,
       {"A:  Measures humidity", "B:", "C:  Measures wind speed",
        "D:  Measures rainfall"}},
      {"distractor empty",
       {kWeather[0], {"Hygrometer", ""}, kWeather[2], kWeather[3]},
       1,
       {"A:", "B:  Measures air pressure", "C:  Measures wind speed",
        "D:  Measures rainfall"}},
  };
  for (const auto& c : kCases) {
    SetUp();
    // The size check below counts the screens of this case alone, so those of the case before have
    // to go.
    fake.backend.screensAtKeys.clear();
    LoadTopic(c.topic);
    fake.Type("B ");
    ReviewTally caseTally;
    AskTerm(static_cast<std::int16_t>(c.topic.size()), false, c.term,
            caseTally);

    ASSERT_EQ(Screens().size(), 2u) << c.in;
    for (int i = 0; i < 4; ++i) {
      // Choice i stands on row 3 + 2 * i, that is 3, 5, 7 and 9, which holds only while no choice
      // wraps.
      EXPECT_EQ(Row(Screens()[0], 3 + 2 * i), c.wantChoices[i]) << c.in;
    }
    EXPECT_EQ(Row(Screens()[1], 13), "Very Good, B is correct!") << c.in;
    EXPECT_EQ(caseTally.rightCount, 1) << c.in;
  }
}

// The label "A:  " takes 4 columns, the run of w 70 and " and" 4, which makes 78. " then" would
// reach column 83 of 80, so it moves down and starts at column 1 without an indent.
TEST_F(QuestionScreen, LongTextsPushTheRowsDown) {
  // A term that fills row 1 puts the colon on row 2; a long choice wraps.
  LoadTopic({{std::string(80, 'T'), "short"},
             {"Other", std::string(70, 'w') + " and then a few more words"},
             {"Third", "third"},
             {"Fourth", "fourth"}});
  fake.Type("B ");
  AskTerm(4, false, 1, tally);

  ASSERT_EQ(Screens().size(), 2u);
  EXPECT_EQ(Screens()[0], std::string(80, 'T') + "\n" +
                              ":\n"
                              "\n"
                              "A:  " +
                              std::string(70, 'w') +
                              " and\n"
                              "then a few more words\n"
                              "\n"
                              "B:  short\n"
                              "\n"
                              "C:  third\n"
                              "\n"
                              "D:  fourth\n"
                              "\n"
                              "Which choice is most correct?\n");
}

// The same screen from a UTF-8 topic counts columns: a term of 40 wide
// characters fills row 1, and the choice wraps in its Cyrillic words.
TEST_F(QuestionScreen, Utf8TextsCountColumns) {
  std::string cats;
  for (int i = 0; i < 40; ++i) cats += "猫";
  std::string sha;
  for (int i = 0; i < 70; ++i) sha += "ш";
  LoadTopic({{cats, "коротко"},
             {"Другой", sha + " и потом ещё несколько слов"},
             {"Третий", "третий"},
             {"Четвёртый", "четвёртый"}});
  // The encoding belongs to the global term table. The 70 Cyrillic letters are 140 bytes but 70
  // columns, so with the label and " и" the row holds 76 columns, and only the next word, 6 more
  // with its space, goes past 80.
  topics::termTable.encoding = text::TextEncoding::Utf8;
  fake.Type("B ");
  AskTerm(4, false, 1, tally);

  // Read after AskTerm has returned, so the verdict is included, and as glyphs, so the wide and
  // Cyrillic characters can be compared directly.
  EXPECT_EQ(console::ScreenGlyphText(fake.console.screen),
            cats + "\n" +
                ":\n"
                "\n"
                "A:  " +
                sha +
                " и\n"
                "потом ещё несколько слов\n"
                "\n"
                "B:  коротко\n"
                "\n"
                "C:  третий\n"
                "\n"
                "D:  четвёртый\n"
                "\n"
                "Which choice is most correct?\n"
                "\n"
                "Very Good, B is correct!\n"
                "\n"
                "Press any key to proceed.\n");
}

TEST_F(QuestionScreen, NoDrawWhenEveryTermIsShown) {
  // 32767 is the largest count a 16-bit term number can hold, which is why the loops over n below
  // count in int.
  for (int count : {2, 32767}) {
    std::vector<Entry> topic(count, kWeather[0]);
    topic[1] = kWeather[1];
    LoadTopic(topic);
    UsedFlags usedFlags = topics::MakeTable<std::int16_t>(count);
    ChoiceSlots slots = {.texts = topics::MakeTable<std::string>(4),
                         .taken = topics::MakeTable<std::int16_t>(4)};
    ClearChoices(slots);
    for (int n = 1; n <= count; ++n) usedFlags[n] = -1;

    PickDistractor(slots, static_cast<std::int16_t>(count), usedFlags, 3);
    // One draw would already show here: it turns the low byte of the start state from 0 into 0xC3.
    EXPECT_EQ(randomState, kRandomStart) << count;
    EXPECT_EQ(slots.taken[3], 0) << count;
    EXPECT_EQ(slots.texts[3], "") << count;

    ClearFlags(usedFlags, static_cast<std::int16_t>(count));
    for (int n = 1; n <= count; ++n) ASSERT_EQ(usedFlags[n], 0) << count;
  }
  // One term left off the screen: that one is drawn.
  UsedFlags usedFlags = topics::MakeTable<std::int16_t>(2);
  ChoiceSlots slots = {.texts = topics::MakeTable<std::string>(4),
                       .taken = topics::MakeTable<std::int16_t>(4)};
  ClearChoices(slots);
  // Term 2 is now the only free one, so the result is certain however many draws it takes to hit
  // it.
  usedFlags[1] = -1;
  PickDistractor(slots, 2, usedFlags, 3);
  EXPECT_EQ(slots.taken[3], -1);
  EXPECT_EQ(slots.texts[3], "Measures humidity");
  EXPECT_EQ(usedFlags[2], -1);
}

// The topic tool lays the choices out on a screen model of its own: every
// cell, colour, the cursor and the stream bytes must be those the program's
// console gets, long words, control bytes, wide characters and scrolling
// among them.
TEST(ShowChoices, OnAScreenModelAsOnTheConsole) {
  // With the 4 columns of the label this fills 79 of 80, so a space and one more letter no longer
  // fit.
  const std::string a75(75, 'a');
  struct {
    const char* in;
    std::vector<std::string> choices;
    text::TextEncoding encoding;
  } kCases[] = {
      {"short and empty",
       {"Measures air pressure", "", "x", "y"},
       text::TextEncoding::CodePage437},
      {"cuts, a long word and a beep",
       {a75 + " z", std::string(90, 'b') + " end",
        a75 + " " + std::string(200, 'c'), "ring\a\tthe bell"},
       text::TextEncoding::CodePage437},
      {"scrolls past the last row",
       {std::string(700, 'd'), std::string(500, 'e') + " f", "g", "h"},
       text::TextEncoding::CodePage437},
      {"wide characters and marks",
       {"x \u732b\u732b y", std::string(78, 'b') + "e\u0301 next",
        "\u043a\u043e\u0442 " + a75, "z"},
       text::TextEncoding::Utf8},
  };
  for (const auto& c : kCases) {
    // Each run needs fresh slots, because ShowChoices leaves only the last piece of each choice in
    // them.
    auto slotsOf = [&] {
      ChoiceSlots slots = {.texts = topics::MakeTable<std::string>(4),
                           .taken = topics::MakeTable<std::int16_t>(4),
                           .encoding = c.encoding};
      for (int i = 1; i <= 4; ++i) {
        slots.texts[i] = c.choices[i - 1];
        slots.taken[i] = -1;
      }
      return slots;
    };
    testing_fakes::FakeConsole fake;
    // Both sides print this first, so the choices start with the cursor away from the top left
    // corner.
    console::PrintText("term:");
    ChoiceSlots onConsole = slotsOf();
    ShowChoices(onConsole, kConsoleOutput);
    // Bytes the backend has received plus those the console still holds; either part alone would
    // depend on when the console passes them on.
    std::string consoleStream = fake.backend.stream + fake.console.stream.bytes;

    console::Screen screen{};
    console::StreamRecord stream;
    console::ScreenPrint(screen, "term:", stream);
    ChoiceSlots onScreen = slotsOf();
    ShowChoices(onScreen, {.screen = &screen, .stream = &stream});

    const console::Screen& want = fake.console.screen;
    // Walks the two-dimensional array as one flat run of cells; the quotient of the sizes is the
    // number of cells on the whole screen.
    EXPECT_TRUE(std::equal(
        &screen.cells[0][0],
        &screen.cells[0][0] + sizeof screen.cells / sizeof(console::Cell),
        &want.cells[0][0]))
        << c.in << "\n"
        << console::ScreenGlyphText(screen);
    EXPECT_EQ(console::ColourText(screen), console::ColourText(want)) << c.in;
    EXPECT_EQ(screen.cursorRow, want.cursorRow) << c.in;
    EXPECT_EQ(screen.cursorColumn, want.cursorColumn) << c.in;
    EXPECT_EQ(screen.foreground, want.foreground) << c.in;
    EXPECT_EQ(stream.bytes, consoleStream) << c.in;
    // The pieces left in the slots are part of what ShowChoices promises, so they must match too.
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(onScreen.texts[i], onConsole.texts[i]) << c.in;
    }
  }
}

// A count of 0 breaks AskTerm's precondition on purpose: term 1 then lies outside a table sized by
// the count, and the program ends with a subscript error, which RunUntilEnd hands back.
TEST_F(QuestionScreen, TableFailureNamesTheSupportModule) {
  console::ProgramEnd end =
      testing_fakes::RunUntilEnd([&] { AskTerm(0, false, 1, tally); });
  EXPECT_EQ(end.errorNumber, console::kSubscriptOutOfRange);
  EXPECT_NE(console::ReportText(end).find("in module SUPPORT "),
            std::string::npos)
      << console::ReportText(end);
}

}  // namespace
}  // namespace review
