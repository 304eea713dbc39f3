// pagerun and films: the virtual clock waits for the film's opening and its
// first picture, which other threads do in real time, so a film alone on a
// page opens, shows and ends on the timeline, the same in every run.
#include "platform/base/Files.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tools/bookpack/Packer.h"
#include "tools/filmmaker/FilmWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A one-page landscape publication whose only object is a film of `seconds`
// that starts `delay` seconds after the page, packed into dir/book.
std::string filmBook(const testsupport::TempDir& dir, double seconds, double delay) {
    const std::string src = dir.sub("src");
    // EXPECT is used throughout because ASSERT returns without a value and cannot stand in a
    // function that returns a string. A failed step is recorded and the remaining ones still run.
    EXPECT_TRUE(base::Files::createDirectories(src + "/pages"));
    filmmaker::FilmSpec spec;
    spec.seconds = seconds;
    spec.width = 64;
    spec.height = 48;
    // At 10 frames a second the two cases below ask for films of 30 and 20 frames.
    spec.fps = 10;
    std::string error;
    EXPECT_TRUE(filmmaker::writeFilm(src + "/clip.mp4", spec, &error)) << error;
    EXPECT_TRUE(base::Files::writeAtomic(src + "/book.xml", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Book>
  <BookInfo><Name>Film</Name><BookType>interact_book_hor</BookType>
    <BookWidth>1024</BookWidth><BookHeight>768</BookHeight></BookInfo>
  <Pages><Page><ID>film</ID></Page></Pages>
  <StartPageID>film</StartPageID>
  <Sections><Section><Pages><Page>film</Page></Pages></Section></Sections>
</Book>
)")));
    char delayText[32];
    // The %g format writes 0.5 as 0.5 and 1.25 as 1.25, without trailing zeros. It keeps six
    // significant digits, so a delay needing more would be rounded in the page while the expected
    // times use the full value.
    std::snprintf(delayText, sizeof delayText, "%g", delay);
    // The film starts by itself after the delay and does not loop, so it ends once. No other
    // object is on the page to add lines to the timeline.
    EXPECT_TRUE(base::Files::writeAtomic(src + "/pages/film.xml", std::string(R"(<Page><ID>film</ID>
  <Type>PAGE_TYPE_HOR</Type><Width>1024</Width><Height>768</Height><State>PAGE_NORMAL_STATE</State>
  <IsGroupPlay>false</IsGroupPlay>
  <Containers>
    <Container>
      <ID>clip</ID><X>100</X><Y>100</Y><Width>320</Width><Height>240</Height><Rotation>0</Rotation>
      <IsHideAtBegining>false</IsHideAtBegining><IsPlayAnimationAtBegining>false</IsPlayAnimationAtBegining>
      <IsPlayVideoOrAudioAtBegining>true</IsPlayVideoOrAudioAtBegining>
      <Component>
        <ClassName>com.kx.flex.components.objects.kxVideo::KXLocalVideoComponent</ClassName>
        <Data><LocalSourceID>clip.mp4</LocalSourceID><Delay>)") + delayText +
                                                                           R"(</Delay><AutoLoop>false</AutoLoop>
          <VideoControlBarIsShow>false</VideoControlBarIsShow><IsOnlineSource>false</IsOnlineSource></Data>
      </Component>
    </Container>
  </Containers>
</Page>
)"));
    std::vector<std::string> warnings;
    // Warnings are collected because the call takes them, but they do not fail the test.
    EXPECT_TRUE(bookpack::Packer::pack(src, dir.sub("book"), error, warnings)) << error;
    return dir.sub("book");
}

// Builds one expected output line: the time right-aligned in eight columns with three decimals,
// two spaces, the text and a newline. A time of 3.5 becomes three spaces, 3.500 and then the text.
// It must match pagerun's own format exactly, since whole outputs are compared.
std::string at(double t, const std::string& what) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8.3f  ", t);
    return buf + what + "\n";
}

} // namespace

TEST(PagerunFilm, AFilmAloneOnAPageOpensShowsAndEndsOnTheTimeline) {
    struct Case {
        double seconds, delay;
    };
    // The ends fall at 0.5 + 3 = 3.5 and 1.25 + 2 = 3.25 seconds, well before the run stops at 12.
    // These values are exact in binary, so the sums print without rounding trouble.
    for (const Case& c : {Case{3, 0.5}, Case{2, 1.25}}) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s after " + std::to_string(c.delay));
        // Declared inside the loop so that each case packs its book into a fresh folder.
        testsupport::TempDir dir;
        const std::string book = filmBook(dir, c.seconds, c.delay);
        // The dummy audio driver lets SDL run without a sound device. Error output is merged in,
        // so a stray message from the program would also break the exact comparison.
        const auto r = testsupport::runProgram("SDL_AUDIODRIVER=dummy " + std::string(PAGERUN_PATH) + " " + book +
                                               " film --for 12 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        const double end = c.delay + c.seconds;
        // The order of lines that share a time is part of the check: at the delay, the state
        // change comes before the picture is ready and the count rises to 1; at the end, the state
        // change comes before the finish and the count returns to 0.
        const std::string expected = at(0, "load: page film") + at(0, "objects: clip") + at(0, "begin") +
                                     at(0, "group index: -1") +
                                     at(c.delay, "notification: MoviePlaybackStateDidChange <object>") +
                                     at(c.delay, "notification: MovieReadyForDisplayDidChange <object>") +
                                     at(c.delay, "count: page 1, group 0") +
                                     at(end, "notification: MoviePlaybackStateDidChange <object>") +
                                     at(end, "notification: MoviePlaybackDidFinish <object>") +
                                     at(end, "count: page 0, group 0") + at(12, "end");
        EXPECT_EQ(r.out, expected);
        // The same timeline in another run.
        const auto again = testsupport::runProgram("SDL_AUDIODRIVER=dummy " + std::string(PAGERUN_PATH) + " " +
                                                   book + " film --for 12 2>&1");
        // The same packed book is played again, so a difference here comes from the run and not
        // from the packing.
        EXPECT_EQ(again.out, r.out);
    }
}
