// The ALSA sink through a real ALSA device: ALSA's file plugin over its null
// device captures what the player wrote, and the test measures the tones from
// the square wave's edges.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "console/console.h"
#include "sound/speaker.h"
#include "sound/tone_sink.h"
#include "terminal/machine_clock.h"
#include "testing/fake_console.h"
#include "testing/recording_sink.h"

namespace sound {
namespace {

constexpr std::chrono::seconds kSettleLimit{20};

struct Capture {
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<std::int16_t> samples;  // the first channel
};

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

// A 16-bit PCM WAV file. The data chunk runs to the end of the file whatever
// its header says, since a capture may not have fixed the sizes.
std::optional<Capture> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  Capture capture;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    std::size_t size = Little(bytes, at + 4, 4);
    at += 8;
    if (id == "fmt " && at + 16 <= bytes.size()) {
      if (Little(bytes, at, 2) != 1 || Little(bytes, at + 14, 2) != 16) {
        return std::nullopt;
      }
      capture.channels = Little(bytes, at + 2, 2);
      capture.rate = Little(bytes, at + 4, 4);
    } else if (id == "data" && capture.channels > 0) {
      std::size_t frameBytes = 2 * capture.channels;
      for (std::size_t f = at; f + frameBytes <= bytes.size();
           f += frameBytes) {
        capture.samples.push_back(
            static_cast<std::int16_t>(Little(bytes, f, 2)));
      }
      return capture;
    }
    at += size + size % 2;
  }
  return std::nullopt;
}

struct Run {
  std::size_t start;
  std::size_t length;
};

// Stretches of one sign (or of silence) between edges.
std::vector<Run> Runs(const std::vector<std::int16_t>& samples) {
  auto sign = [](std::int16_t v) { return (v > 0) - (v < 0); };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == 0 || sign(samples[i]) != sign(samples[i - 1])) {
      runs.push_back({.start = i, .length = 0});
    }
    ++runs.back().length;
  }
  return runs;
}

struct Measured {
  double hertz;
  std::size_t start;  // samples
  std::size_t end;
};

// Splits the capture into tones of the given half-periods (in samples), in
// order. Each tone starts at the start of a half-period; where its first half
// has the sign of the last half before it, the two make one longer run, whose
// end lies one half-period after the boundary.
std::vector<Measured> MeasureTones(const Capture& capture,
                                   const std::vector<double>& halves) {
  std::vector<Run> runs = Runs(capture.samples);
  std::vector<Measured> tones;
  std::size_t r = 0;
  std::size_t start = 0;
  for (std::size_t t = 0; t < halves.size(); ++t) {
    auto regular = [&](std::size_t i, double half) {
      return i < runs.size() && std::fabs(runs[i].length - half) <= 1.5;
    };
    std::size_t edges = 0;
    double spanned = 0;
    while (regular(r, halves[t])) {
      spanned += runs[r].length;
      ++edges;
      ++r;
    }
    std::size_t end = capture.samples.size();
    if (t + 1 < halves.size() && r < runs.size()) {
      double next = halves[t + 1];
      if (regular(r, next)) {
        end = runs[r].start;
      } else if (runs[r].length > next) {  // merged with the next tone's first
        end = runs[r].start + runs[r].length - static_cast<std::size_t>(next);
        ++r;
      } else {  // this tone's short last half
        end = runs[r].start + runs[r].length;
        ++r;
      }
    }
    double hertz = edges == 0 ? 0 : capture.rate * edges / (2 * spanned);
    tones.push_back({.hertz = hertz, .start = start, .end = end});
    start = end;
  }
  return tones;
}

// The stretches of a capture between its silences (runs of zero samples).
std::vector<Capture> SoundStretches(const Capture& capture) {
  std::vector<Capture> stretches;
  bool inSound = false;
  for (std::int16_t sample : capture.samples) {
    if (sample == 0) {
      inSound = false;
      continue;
    }
    if (!inSound) {
      stretches.push_back({.rate = capture.rate, .channels = 1, .samples = {}});
      inSound = true;
    }
    stretches.back().samples.push_back(sample);
  }
  return stretches;
}

// HOME points at a folder whose .asoundrc sends the default device to a WAV
// file, for one test.
class CapturedDefaultDevice {
 public:
  CapturedDefaultDevice() {
    char folder[] = "/tmp/quillory-alsa-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    dir = folder;
    wav = dir + "/out.wav";
    std::ofstream(dir + "/.asoundrc") << "pcm.!default {\n"
                                         "  type file\n"
                                         "  slave.pcm \"null\"\n"
                                         "  file \""
                                      << wav
                                      << "\"\n"
                                         "  format \"wav\"\n"
                                         "}\n";
    if (const char* home = std::getenv("HOME")) oldHome = home;
    setenv("HOME", dir.c_str(), 1);
  }
  ~CapturedDefaultDevice() {
    if (oldHome) setenv("HOME", oldHome->c_str(), 1);
    if (!dir.empty()) {
      std::remove(wav.c_str());
      std::remove((dir + "/.asoundrc").c_str());
      std::remove(dir.c_str());
    }
  }
  std::string dir;
  std::string wav;

 private:
  std::optional<std::string> oldHome;
};

TEST(AlsaSink, PlaysTheAnswerTonesAsJoinedSquareWaves) {
  if (!BuiltWithAlsa()) GTEST_SKIP() << "built without ALSA";
  CapturedDefaultDevice device;
  ASSERT_FALSE(device.dir.empty());
  {
    std::unique_ptr<ToneSink> sink = OpenAlsaSink(terminal::SystemClock());
    ASSERT_TRUE(sink) << "the captured default device did not open";
    ASSERT_TRUE(sink->Audible());
    // The player and the sink on one clock, as in the program: the sink
    // keeps a run's silence going on its time.
    testing_fakes::FakeConsole fake;
    Speaker speaker(terminal::SystemClock(), std::move(sink));
    fake.console.speaker = &speaker;
    console::PlayTone(200, 1);  // a right answer
    console::PlayTone(300, 1);
    // Half a second of silence (the answer's screen, then a key), in which
    // the stream goes idle.
    terminal::SystemClock().SleepUntil(
        testing_fakes::SpeakerProbe::SilentAt(speaker) + 500'000'000);
    console::PlayTone(60, 2);  // a wrong answer, after a silence
    ASSERT_TRUE(testing_fakes::SpeakerProbe::Settle(speaker, kSettleLimit));
    EXPECT_TRUE(speaker.Audible());
    fake.console.speaker = nullptr;
  }
  std::optional<Capture> capture = ReadWav(device.wav);
  ASSERT_TRUE(capture) << "no WAV file at " << device.wav;
  ASSERT_GT(capture->rate, 0u);
  double rate = capture->rate;
  // Each run is silence, its tones without a zero between them, silence.
  std::vector<Capture> runs = SoundStretches(*capture);
  ASSERT_EQ(runs.size(), 2u);
  struct Want {
    double hertz;
    std::size_t samples;  // at 48 kHz
  };
  const std::vector<Want> kWant[] = {{{200, 2718}, {300, 2719}}, {{60, 5437}}};
  for (int r = 0; r < 2; ++r) {
    std::vector<double> halves;
    for (const Want& want : kWant[r]) halves.push_back(rate / want.hertz / 2);
    std::vector<Measured> tones = MeasureTones(runs[r], halves);
    ASSERT_EQ(tones.size(), kWant[r].size()) << "run " << r + 1;
    std::size_t total = 0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const Want& want = kWant[r][i];
      EXPECT_NEAR(tones[i].hertz, want.hertz, want.hertz * 0.01)
          << "run " << r + 1 << ", tone " << i + 1;
      // Within half a millisecond of its length.
      EXPECT_NEAR(static_cast<double>(tones[i].end - tones[i].start),
                  want.samples * rate / 48000, rate / 2000)
          << "run " << r + 1 << ", tone " << i + 1;
      total += want.samples;
    }
    // The run as a whole is exact: nothing lost or added at a join.
    EXPECT_NEAR(static_cast<double>(runs[r].samples.size()),
                total * rate / 48000, 1.0)
        << "run " << r + 1;
  }
}

}  // namespace
}  // namespace sound
