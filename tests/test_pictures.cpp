// Whatever lies in "./tausta.bmp", the program starts, runs and ends cleanly.
#include "process.h"
#include "desktop/picture.h"
#include "program/program.h"
#include "support.h"

#include <cstring>

using namespace std::chrono_literals;

// Appends the low byte first, then the next one, so 0x1234 becomes the bytes 0x34, 0x12; the top
// bits of v are dropped.
static void put16(std::string &s, unsigned v)
{
    s += char(v & 255), s += char(v >> 8 & 255);
}

// Little-endian over four bytes: the low half through put16, then the high half, so 40 becomes
// 0x28, 0, 0, 0.
static void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xFFFF), put16(s, v >> 16);
}

// A BMP with a 40-byte header; the fields are whatever the test says.
static std::string bmp(int32_t width, int32_t height, unsigned bits, uint32_t compression, uint32_t colours,
                       const std::string &palette, const std::string &pixels)
{
    // The 14-byte file header comes first: the magic, the whole size, a reserved zero and where
    // the pixels start. The 40-byte info header follows it.
    std::string s = "BM";
    // The pixels start just past both headers and the palette. With grey_palette(4), which is 16
    // bytes, that gives 14 + 40 + 16 = 70.
    uint32_t offset = 14 + 40 + uint32_t(palette.size());
    put32(s, offset + uint32_t(pixels.size()));
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    // A negative width or height keeps its two's-complement bits through the cast, so -16000 is
    // written as 0xFFFFC180, which marks a top-down picture.
    put32(s, uint32_t(width));
    put32(s, uint32_t(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    // The image-size field is the real length of the pixel bytes given, not what width, height and
    // depth would need. This lets a header claim far more than follows.
    put32(s, uint32_t(pixels.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, colours);
    put32(s, 0);
    return s + palette + pixels;
}

// Each entry is four bytes, blue, green, red and a zero, all equal to its index. grey_palette(16)
// is therefore 64 bytes.
static std::string grey_palette(int count)
{
    std::string p;
    for (int i = 0; i < count; ++i)
        p += std::string{char(i), char(i), char(i), 0};
    return p;
}

struct hostile {
    const char *name;
    std::string bytes;
};

static std::vector<hostile> hostile_pictures()
{
    // Rows of 1024 * 3 = 3072 bytes are already a multiple of four, so no padding is needed. The
    // 255 rows make 783,360 bytes, and the truncated cases below cut prefixes from this.
    const std::string good = bmp(1024, 255, 24, 0, 0, "", std::string(1024 * 3 * 255, '\x40'));
    // In BMP run-length coding, 40 runs of 255 pixels of index 7 cover 10,200 pixels, far past the
    // 64 of a 16 x 4 picture. Then 0,2 moves 200 right and 200 down, one more run follows, and 0,1
    // ends the bitmap.
    std::string rle_past_end;  // runs far longer than the rows, then a jump past the bottom
    for (int i = 0; i < 40; ++i)
        rle_past_end += std::string{char(255), char(7)};
    rle_past_end += std::string{0, 2, char(200), char(200), char(255), char(9), 0, 1};
    // Every entry's bytes go into the file as they stand. Sizes such as 1 << 30 by 1 << 30, or
    // 16000 by 16000, are backed by only a few kilobytes at most.
    return {
        {"empty", ""},
        {"only the magic", "BM"},
        {"truncated header", good.substr(0, 30)},
        {"truncated pixels", good.substr(0, 54 + 1000)},
        {"absurd size", bmp(1 << 30, 1 << 30, 24, 0, 0, "", std::string(3000, '\x10'))},
        {"size past the int range", bmp(INT32_MIN, INT32_MIN, 24, 0, 0, "", std::string(3000, '\x10'))},
        {"negative width", bmp(-1024, 255, 24, 0, 0, "", std::string(3000, '\x10'))},
        {"bit depth 6145", bmp(4, 3, 6145, 0, 0, "", std::string(36, '\x64'))},
        {"bit depth 7", bmp(4, 3, 7, 0, 0, "", std::string(36, '\x64'))},
        {"bit depth 0", bmp(4, 3, 0, 0, 0, "", std::string(36, '\x64'))},
        {"palette count past the end", bmp(16, 16, 8, 0, 100000, grey_palette(4), std::string(256, '\x03'))},
        {"palette index past the palette", bmp(16, 16, 8, 0, 2, grey_palette(2), std::string(256, '\xF0'))},
        {"rle past the picture", bmp(16, 4, 8, 1, 16, grey_palette(16), rle_past_end)},
        {"rle4 past the picture", bmp(8, 2, 4, 2, 16, grey_palette(16), rle_past_end)},
        {"unknown compression", bmp(16, 16, 24, 77, 0, "", std::string(16 * 16 * 3, '\x20'))},
        {"bitfields without masks", bmp(16, 16, 16, 3, 0, "", std::string(16 * 16 * 2, '\x20'))},
        {"top-down, taller than the int range allows, truncated",  // found by the fuzzer
         std::string("BMF\0\0\0\0\0\0\0"
                     "6\0\0\x80(\0\0\0\x02\x01\0\0\xfe"
                     "B\xff\xff\x01\0\x18\x07\0\0\0\0",
                     34)},
        // Each claims a picture of hundreds of megabytes in a few bytes.
        {"huge plain picture, pixels missing", bmp(16000, 16000, 32, 0, 0, "", std::string(64, '\x10'))},
        {"huge top-down picture, pixels missing", bmp(16000, -16000, 24, 0, 0, "", std::string(64, '\x10'))},
        {"huge RLE picture that ends at once", bmp(16000, 16000, 8, 1, 2, grey_palette(2), std::string{0, 1})},
        {"side past any real picture", bmp(70000, 1, 1, 0, 0, "", std::string(8752, '\x10'))},
        {"palette far past its bit depth", bmp(16, 16, 1, 0, 0x7FFFFFFF, grey_palette(2), std::string(64, '\x10'))},
        {"pixel offset past the end",
         [&] {
             std::string s = good.substr(0, 54 + 3000);
             // Bytes 10 to 13 hold the little-endian pixel offset, here 0x7FFFFFFF. That is far
             // past the 3054 bytes the string keeps.
             s[10] = char(0xFF), s[11] = char(0xFF), s[12] = char(0xFF), s[13] = 0x7F;
             return s;
         }()},
    };
}

// Runs a few frames (the frame shim saves frame 6 and then asks to quit);
// gives the program's peak resident memory.
static long expect_runs_and_ends_cleanly(const fs::path &dir, const std::string &what)
{
    run_result r = run_program(dir,
                               {{"SDL_VIDEODRIVER", "dummy"},
                                {"LD_PRELOAD", LAAVA_SHIM},
                                {"LAAVA_DUMP_FRAMES", "6"},
                                {"LAAVA_DUMP_PREFIX", "f"}},
                               -1ms, 30000ms);
    // Each check carries the case's name, so a failure says which picture caused it.
    EXPECT_TRUE(r.exited) << what << ": crashed or hung";
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.out, "") << what;
    // The shim writes f-6.raw only once the sixth frame has been drawn.
    EXPECT_TRUE(fs::exists(dir / "f-6.raw")) << what << ": no frames ran";
    return r.peak_kib;
}

// The files the fuzzer keeps as seeds, each a real picture.
static std::vector<fs::path> real_pictures()
{
    std::vector<fs::path> files;
    for (const char *name :
         {"mono1", "pal4", "pal8", "rgb16", "rgb24", "rgb32", "bitfields16", "topdown24", "rle4", "rle8"})
        files.push_back(fs::path(LAAVA_CORPUS) / (std::string(name) + ".bmp"));
    return files;
}

TEST(HostilePictures, EachOneStartsRunsAndEndsWithinTheNormalPeakMemory)
{
    fs::path dir = fresh_folder("hostile");
    // The peak measured with no picture is the yardstick for every hostile case in the loop below.
    const long normal_peak = expect_runs_and_ends_cleanly(dir, "no picture");
    fs::remove_all(dir);
    // None holds more than a few hundred bytes of pixels; a run's peak varies by a few megabytes.
    const long slack_kib = 8 * 1024;
    for (const hostile &h : hostile_pictures()) {
        dir = fresh_folder("hostile");
        // The temporary stream is destroyed at the end of this statement. The file is therefore
        // flushed and closed before the program starts.
        std::ofstream(dir / "tausta.bmp", std::ios::binary) << h.bytes;
        const long peak = expect_runs_and_ends_cleanly(dir, h.name);
        EXPECT_LE(peak, normal_peak + slack_kib)
            << h.name << ": peak " << peak << " KiB, " << normal_peak << " KiB with no picture";
        fs::remove_all(dir);
    }
}

TEST(HostilePictures, ADirectoryOrALoopingLink)
{
    fs::path dir = fresh_folder("hostile-dir");
    // Reading a directory named like the picture cannot yield any bytes.
    fs::create_directory(dir / "tausta.bmp");
    expect_runs_and_ends_cleanly(dir, "a directory");
    fs::remove_all(dir);

    dir = fresh_folder("hostile-link");
    // The link names itself, so opening it fails with too many levels of links.
    fs::create_symlink("tausta.bmp", dir / "tausta.bmp");
    expect_runs_and_ends_cleanly(dir, "a link to itself");
    fs::remove_all(dir);
}

TEST(HostilePictures, SurfacesNoBlitCanHandleCountAsNoPicture)
{
    ASSERT_NE(test_screen(), nullptr);
    for (const hostile &h : hostile_pictures()) {
        SDL_RWops *rw = SDL_RWFromConstMem(h.bytes.data(), int(h.bytes.size()));
        SDL_Surface *picture = in_display_format(load_picture(rw));
        SDL_Rect band_rect = {0, sky_h, screen_w, band_h};
        // A case passes either when the loader refuses the bytes or when the surface it returns
        // can be blitted into the band.
        EXPECT_TRUE(!picture || SDL_BlitSurface(picture, nullptr, test_screen(), &band_rect) == 0) << h.name;
        // SDL_FreeSurface does nothing when given null, so refused cases need no separate branch.
        SDL_FreeSurface(picture);
    }
    // The 6145-bit picture, which classic SDL loads, is not let through.
    std::string bits6145 = bmp(4, 3, 6145, 0, 0, "", std::string(36, '\x64'));
    // Passing 1 lets SDL_LoadBMP_RW close the memory stream itself.
    EXPECT_EQ(in_display_format(SDL_LoadBMP_RW(SDL_RWFromConstMem(bits6145.data(), int(bits6145.size())), 1)), nullptr);
}

TEST(HostilePictures, RealPicturesOfEveryKindStillLoad)
{
    ASSERT_NE(test_screen(), nullptr);
    auto loads = [](SDL_RWops *rw) {
        // The surface is freed at once. Only whether one came back is kept.
        SDL_Surface *picture = in_display_format(load_picture(rw));
        SDL_FreeSurface(picture);
        return picture != nullptr;
    };
    for (const fs::path &file : real_pictures()) {
        SDL_Surface *by_sdl = in_display_format(SDL_LoadBMP(file.c_str()));
        if (!by_sdl) {  // run-length coded kinds, which not every SDL reads
            // rfind with position 0 returns 0 only when the stem begins with "rle". Any other kind
            // SDL cannot read stops the test.
            ASSERT_EQ(file.stem().string().rfind("rle", 0), 0u) << "SDL does not read " << file;
            continue;
        }
        SDL_FreeSurface(by_sdl);
        EXPECT_TRUE(loads(SDL_RWFromFile(file.c_str(), "rb"))) << file;
    }
    // Large and odd-sized: wider than the band, rows not a multiple of four bytes.
    SDL_Surface *big = SDL_CreateRGBSurface(SDL_SWSURFACE, 4097, 1503, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(big, nullptr);
    fs::path dir = fresh_folder("big-picture");
    ASSERT_EQ(SDL_SaveBMP(big, (dir / "big.bmp").c_str()), 0);
    SDL_FreeSurface(big);
    EXPECT_TRUE(loads(SDL_RWFromFile((dir / "big.bmp").c_str(), "rb")));
    fs::remove_all(dir);
}
