// psf2cpp - converts an 8x8 PSF1 console font into the code page 437 glyph table font8x8.
//
// Usage: psf2cpp INPUT.psf.gz OUTPUT.cpp   (run by the build; gzipped or plain input)
//
// The console font is ordered by its own character set, so every code page 437 byte is
// first turned into its Unicode code point and then looked up in the font's Unicode table.
// A code point that the font lacks gets a look-alike glyph (see `substitutes`), or a blank one.
// The build stays quiet: one summary line on success, one error line and exit code 1 when
// the input is missing, is not a PSF1 font of 8-row glyphs, or has no Unicode table.
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> glyphOf;  // code point -> first glyph that lists it
};

// Code page 437 as Unicode. Byte 0 is the blank glyph, not U+0000, and is never looked up.
const char32_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

enum class Shape { asIs, mirrored, onItsSide };

// Look-alikes for code points that 8x8 console fonts often lack, tried in order.
struct Substitute {
    char32_t wanted;
    char32_t instead;
    Shape shape;
};
const Substitute substitutes[] = {
    {0x25BA, 0x25B6, Shape::asIs},      // ► as ▶
    {0x25BA, 0x25B8, Shape::asIs},      //   or ▸
    {0x25BA, U'>', Shape::asIs},        //   or >
    {0x25C4, 0x25C0, Shape::asIs},      // ◄ as ◀
    {0x25C4, 0x25C2, Shape::asIs},      //   or ◂
    {0x25C4, U'<', Shape::asIs},        //   or <
    {0x20A7, U'P', Shape::asIs},        // ₧ (peseta) as its initial
    {0x2310, 0x00AC, Shape::mirrored},  // ⌐ is ¬ mirrored, exactly
    {0x221E, U'8', Shape::onItsSide},   // ∞ as an 8 lying down
    {0x2229, U'n', Shape::asIs},        // ∩
    {0x2261, U'=', Shape::asIs},        // ≡
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "psf2cpp: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::uint8_t> readAll(const char* path) {
    errno = 0;
    gzFile in = gzopen(path, "rb");
    if (!in) fail(std::string("cannot open ") + path + ": " + (errno ? std::strerror(errno) : "out of memory"));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    int code = 0;
    const std::string why = n < 0 ? gzerror(in, &code) : "";
    gzclose(in);
    if (n < 0) fail(std::string("cannot read ") + path + ": " + why);
    return bytes;
}

// Mode bit 0x02 (or 0x04, a table with sequences) says a table follows the glyphs.
// Each glyph's entry in the table: 16-bit little-endian code points, then optionally
// 0xFFFE and sequences of combining code points (not single characters: skipped), then 0xFFFF.
void readUnicodeTable(const std::vector<std::uint8_t>& bytes, std::size_t at, Font& font, const char* path) {
    for (std::size_t glyph = 0; glyph < font.glyphs.size(); ++glyph) {
        bool inSequences = false;
        for (;;) {
            if (at + 2 > bytes.size()) fail(std::string(path) + ": Unicode table is cut short");
            const char32_t value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE) inSequences = true;
            else if (!inSequences) font.glyphOf.emplace(value, glyph);
        }
    }
}

Font readPsf1(const char* path) {
    const std::vector<std::uint8_t> bytes = readAll(path);
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04)
        fail(std::string(path) + ": not a PSF1 font (it does not start with 36 04)");
    const std::uint8_t mode = bytes[2], rows = bytes[3];
    if (rows != 8) fail(std::string(path) + ": glyphs are " + std::to_string(rows) + " rows high, 8 needed");
    if (!(mode & 0x06)) fail(std::string(path) + ": no Unicode table, so code page 437 cannot be mapped");
    Font font;
    font.glyphs.resize(mode & 0x01 ? 512 : 256);
    const std::size_t tableAt = 4 + font.glyphs.size() * 8;
    if (bytes.size() < tableAt) fail(std::string(path) + ": glyph data is cut short");
    for (std::size_t g = 0; g < font.glyphs.size(); ++g) std::memcpy(font.glyphs[g].data(), &bytes[4 + g * 8], 8);
    readUnicodeTable(bytes, tableAt, font, path);
    return font;
}

Glyph reshape(const Glyph& in, Shape shape) {
    Glyph out{};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // Bit 7 is the leftmost pixel; (row, col) of `out` takes its pixel from `in`.
            const int fromRow = shape == Shape::onItsSide ? 7 - col : row;
            const int fromCol = shape == Shape::asIs ? col : shape == Shape::mirrored ? 7 - col : row;
            if (in[fromRow] & (0x80 >> fromCol)) out[row] |= static_cast<std::uint8_t>(0x80 >> col);
        }
    return out;
}

std::optional<Glyph> lookUp(const Font& font, char32_t codePoint) {
    const auto found = font.glyphOf.find(codePoint);
    if (found == font.glyphOf.end()) return std::nullopt;
    return font.glyphs[found->second];
}

struct Converted {
    std::array<Glyph, 256> glyphs{};
    std::array<const char*, 256> how{};  // null: the font's own glyph
    int substituted = 0, blank = 0;
};

Converted convert(const Font& font) {
    Converted out;
    for (int code = 1; code < 256; ++code) {
        if (const auto glyph = lookUp(font, cp437[code])) {
            out.glyphs[code] = *glyph;
            continue;
        }
        out.how[code] = "blank: not in the font";
        for (const Substitute& s : substitutes)
            if (s.wanted == cp437[code])
                if (const auto glyph = lookUp(font, s.instead)) {
                    out.glyphs[code] = reshape(*glyph, s.shape);
                    out.how[code] = s.shape == Shape::asIs ? "look-alike" : "look-alike, reshaped";
                    break;
                }
        ++(out.glyphs[code] == Glyph{} ? out.blank : out.substituted);
    }
    out.how[0] = "blank";
    return out;
}

void writeCpp(const Converted& font, const char* inputPath, const char* outputPath) {
    std::ofstream out(outputPath);
    out << "// Generated by psf2cpp from " << inputPath << "; do not edit.\n"
        << "// Code page 437 in 8x8 glyphs: font8x8[code][row], bit 7 the leftmost pixel.\n"
        << "#include \"font.h\"\n\n"
        << "const std::uint8_t font8x8[256][8] = {\n";
    char line[128];
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = font.glyphs[code];
        std::snprintf(line, sizeof line,
                      "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // %02X U+%04X", g[0],
                      g[1], g[2], g[3], g[4], g[5], g[6], g[7], code, static_cast<unsigned>(cp437[code]));
        out << line;
        if (font.how[code]) out << ' ' << font.how[code];
        out << '\n';
    }
    out << "};\n";
    out.close();
    if (!out) {
        const int error = errno;
        std::remove(outputPath);
        fail(std::string("cannot write ") + outputPath + ": " + std::strerror(error));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: psf2cpp INPUT.psf.gz OUTPUT.cpp");
    const Converted font = convert(readPsf1(argv[1]));
    writeCpp(font, argv[1], argv[2]);
    std::printf("psf2cpp: %s: %d of 255 characters from the font, %d look-alikes, %d blank\n", argv[1],
                255 - font.substituted - font.blank, font.substituted, font.blank);
    return 0;
}
