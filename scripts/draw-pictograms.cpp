// Draws the program's own pictograms: one 16 x 16 JPEG picture for every picture name a page can
// ask for, written into resources/images/ (the program carries them and puts them beside itself).
// Run again after adding a name:
//   g++ -std=c++20 -O2 scripts/draw-pictograms.cpp -ljpeg -o /tmp/draw-pictograms && /tmp/draw-pictograms resources/images
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Each picture name is mapped to a function that paints on a blank canvas, and the main loop runs
// these functions one by one and saves each result as a JPEG named after its key. Simple shapes
// such as a page, folder or cross are built from a few canvas primitives, and compound pictures
// call several of them in turn. Nothing is blended: a later shape replaces the pixels under it, so
// the order of calls inside a drawing decides what stays visible. Coordinates count from the top
// left corner, with y growing downwards.
constexpr int kSize = 16;

// Save hands whole rows of these to libjpeg as raw bytes, so the struct must stay exactly three
// bytes in the order red, green, blue.
struct Rgb {
  unsigned char r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{40, 40, 40};
constexpr Rgb kRed{210, 30, 30};
constexpr Rgb kGreen{30, 150, 40};
constexpr Rgb kBlue{30, 90, 200};
constexpr Rgb kYellow{240, 190, 40};
constexpr Rgb kOrange{235, 120, 20};
constexpr Rgb kGrey{150, 150, 150};
constexpr Rgb kBrown{150, 100, 50};
constexpr Rgb kPurple{130, 60, 170};

class Picture {
 public:
  Picture() : pixels_(kSize * kSize, kWhite) {}
  void Set(int x, int y, Rgb c) {
    // Pixels outside the canvas are dropped here, so the shapes need no clipping of their own.
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) pixels_[y * kSize + x] = c;
  }
  // Both corners are included: Fill(7, 2, 8, 13, c) paints 2 columns and 12 rows.
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, Rgb c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  // Takes as many steps as the longer of the two distances, so the line has no gaps. Each step
  // stamps a square whose top left corner is the point, which makes a thick line grow to the right
  // and down: width 2 ending at (12, 12) reaches pixel 13.
  void Line(int x0, int y0, int x1, int y1, Rgb c, int width = 1) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      // A line of zero length still gets one stamp; the test for zero steps avoids dividing by
      // zero.
      const int x = x0 + (steps == 0 ? 0 : (x1 - x0) * i / steps);
      const int y = y0 + (steps == 0 ? 0 : (y1 - y0) * i / steps);
      Fill(x, y, x + width - 1, y + width - 1, c);
    }
  }
  // The centre may lie between pixels: 7.5, 7.5 is the middle of the canvas, and radius 1 there
  // paints the four pixels 7 to 8 each way.
  void Disc(double cx, double cy, double r, Rgb c) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, c);
  }
  // The radius is the outer edge and the width is measured inwards from it.
  void Ring(double cx, double cy, double r, double width, Rgb c) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        if (d <= r && d >= r - width) Set(x, y, c);
      }
  }
  // Returns false when the file cannot be opened or closed. An error inside libjpeg goes to its
  // standard handler instead, which prints a message and ends the process.
  bool Save(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be set before the compressor is created, since creating it can
    // already report errors.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it has to be set first; quality and
    // sampling then override them and must come later.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Full-resolution colour: small pictures keep their edges.
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < kSize; ++y) {
      // The cast only satisfies libjpeg's non-const parameter type; the compressor reads the row
      // and does not change it.
      JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const unsigned char*>(&pixels_[y * kSize]));
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered bytes may reach the disk only on closing, so the result of fclose counts as part of
    // the write.
    return std::fclose(file) == 0;
  }

 private:
  // Row by row, kSize * kSize entries: pixel (3, 2) is at 2 * 16 + 3 = 35.
  std::vector<Rgb> pixels_;
};

// A 3 x 5 pixel font of the capital letters and a few signs, one row a string.
const std::map<char, std::vector<const char*>>& Font() {
  // Text reads five rows and three columns of a glyph without checking, so a new one needs the
  // full size.
  static const std::map<char, std::vector<const char*>> font = {
      {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
      {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
      {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
      {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
      {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
      {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
      {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
      {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
      {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
      {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
      {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
      {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
      {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
  };
  return font;
}

void Text(Picture& p, const std::string& text, int x, int y, Rgb c) {
  for (const char ch : text) {
    const auto found = Font().find(ch);
    if (found != Font().end()) {
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (found->second[row][col] == '#') p.Set(x + col, y + row, c);
    }
    // Three columns of glyph and one of space; a character without a glyph leaves a gap of the
    // same width.
    x += 4;
  }
}

// A coloured tile with up to three letters: the pictogram of a kind of configuration object.
void Tile(Picture& p, Rgb colour, const std::string& letters) {
  p.Fill(1, 1, 14, 14, colour);
  p.Frame(1, 1, 14, 14, kInk);
  // The last letter has no space after it, hence the minus one. Two letters are 7 wide and start
  // at (16 - 7) / 2 = 4; three are 11 wide and start at 2. Four would run over the frame.
  const int width = static_cast<int>(letters.size()) * 4 - 1;
  Text(p, letters, (kSize - width) / 2, 6, kWhite);
}

void Page(Picture& p, bool lines) {
  p.Fill(3, 1, 12, 14, kWhite);
  p.Frame(3, 1, 12, 14, kInk);
  p.Line(10, 1, 12, 3, kInk);
  if (lines)
    for (int y = 4; y <= 12; y += 2) p.Line(5, y, 10, y, kGrey);
}

void Folder(Picture& p) {
  p.Fill(1, 3, 6, 5, kYellow);
  p.Fill(1, 5, 14, 13, kYellow);
  p.Frame(1, 5, 14, 13, kBrown);
  p.Line(1, 3, 6, 3, kBrown);
}

void Cross(Picture& p) {
  p.Line(3, 3, 12, 12, kRed, 2);
  p.Line(12, 3, 3, 12, kRed, 2);
}

// Sits in the lower right part, so the page or cross beneath it remains recognisable.
void Tick(Picture& p) {
  p.Line(7, 11, 9, 13, kGreen, 2);
  p.Line(9, 13, 14, 7, kGreen, 2);
}

void Plus(Picture& p, Rgb c) {
  p.Fill(7, 2, 8, 13, c);
  p.Fill(2, 7, 13, 8, c);
}

void Arrow(Picture& p, bool up) {
  for (int row = 0; row < 6; ++row) {
    // Row 0 is the two-pixel tip and row 5 the twelve-pixel base; counting from 2 downwards or
    // from 13 upwards makes the two arrows mirror images.
    const int y = up ? 2 + row : 13 - row;
    p.Fill(7 - row, y, 8 + row, y, kBlue);
  }
  if (up) {
    p.Fill(6, 8, 9, 13, kBlue);
  } else {
    p.Fill(6, 2, 9, 7, kBlue);
  }
}

void Magnifier(Picture& p) {
  p.Ring(6, 6, 5, 1.6, kInk);
  // The glass has the ring's inner radius, 5 - 1.6 = 3.4, so it fills the hole without covering
  // the rim.
  p.Disc(6, 6, 3.4, Rgb{200, 225, 250});
  p.Line(9, 9, 13, 13, kBrown, 2);
}

using Drawing = std::function<void(Picture&)>;

// The keys become file names without the extension. Assigning a key twice keeps only the later
// drawing.
std::map<std::string, Drawing> Pictograms() {
  std::map<std::string, Drawing> all;
  // The pictures of the kinds of configuration objects (a page's "img"), by their folder names.
  const struct {
    const char* name;
    Rgb colour;
    const char* letters;
  } kinds[] = {
      {"Ext", kGrey, "EX"},
      {"Subsystems", kPurple, "SS"},
      {"CommonModules", kBlue, "CM"},
      {"Constants", Rgb{60, 140, 140}, "CO"},
      {"Catalogs", Rgb{40, 110, 190}, "CA"},
      {"Documents", Rgb{190, 120, 30}, "DO"},
      {"DocumentJournals", Rgb{160, 100, 30}, "DJ"},
      {"Enums", Rgb{90, 130, 60}, "EN"},
      {"Reports", Rgb{200, 60, 90}, "RE"},
      {"DataProcessors", Rgb{80, 80, 160}, "DP"},
      {"ChartsOfCharacteristicTypes", Rgb{110, 90, 150}, "CT"},
      {"ChartsOfAccounts", Rgb{60, 120, 100}, "AC"},
      {"ChartsOfCalculationTypes", Rgb{120, 110, 60}, "CC"},
      {"InformationRegisters", Rgb{30, 130, 170}, "IR"},
      {"AccumulationRegisters", Rgb{170, 80, 40}, "AR"},
      {"AccountingRegisters", Rgb{70, 110, 50}, "BR"},
      {"CalculationRegisters", Rgb{140, 70, 120}, "CR"},
      {"BusinessProcesses", Rgb{40, 140, 90}, "BP"},
      {"Tasks", Rgb{180, 140, 30}, "TA"},
      {"SessionParameters", kGrey, "SP"},
      {"Roles", Rgb{150, 50, 50}, "RO"},
      {"CommonAttributes", Rgb{90, 90, 90}, "AT"},
      {"ExchangePlans", Rgb{40, 100, 150}, "EP"},
      {"FilterCriteria", Rgb{100, 120, 140}, "FC"},
      {"EventSubscriptions", Rgb{160, 90, 40}, "ES"},
      {"ScheduledJobs", Rgb{80, 120, 160}, "SJ"},
      {"FunctionalOptions", Rgb{90, 140, 110}, "FO"},
      {"FunctionalOptionsParameters", Rgb{90, 140, 110}, "FP"},
      {"DefinedTypes", Rgb{120, 120, 160}, "DT"},
      {"SettingsStorages", Rgb{110, 110, 110}, "ST"},
      {"CommonForms", Rgb{60, 150, 200}, "FM"},
      {"CommonCommands", Rgb{200, 110, 60}, "CD"},
      {"CommonGroups", Rgb{170, 130, 80}, "CG"},
      {"CommonTemplates", Rgb{100, 160, 80}, "CE"},
      {"CommonPictures", Rgb{60, 160, 160}, "CP"},
      {"XDTOPackages", Rgb{120, 80, 160}, "XD"},
      {"WebServices", Rgb{40, 120, 180}, "WS"},
      {"HTTPServices", Rgb{40, 150, 150}, "HS"},
      {"WSLinks", Rgb{80, 110, 170}, "WL"},
      {"Sequences", Rgb{140, 110, 70}, "SQ"},
      {"DocumentNumerators", Rgb{170, 110, 50}, "DN"},
      {"Cf", Rgb{200, 150, 0}, "CF"},
      {"Function", kPurple, "F"},
  };
  for (const auto& kind : kinds) {
    // Copied for the lambda to capture by value: the table is local, and the drawings run after
    // this function has returned.
    const Rgb colour = kind.colour;
    const std::string letters = kind.letters;
    all[kind.name] = [colour, letters](Picture& p) { Tile(p, colour, letters); };
  }
  all["Search"] = Magnifier;

  // The rows of lists of catalog items and documents: item, folder, deleted, posted.
  const auto element = [](Picture& p) {
    p.Disc(7.5, 7.5, 5, kBlue);
    p.Disc(7.5, 7.5, 2, kWhite);
  };
  all["e"] = element;
  all["e_del"] = [element](Picture& p) { element(p), Cross(p); };
  all["g"] = Folder;
  all["g_del"] = [](Picture& p) { Folder(p), Cross(p); };
  const auto document = [](Picture& p) { Page(p, true); };
  all["d"] = document;
  all["d_del"] = [document](Picture& p) { document(p), Cross(p); };
  all["d_np"] = [document](Picture& p) { document(p), Tick(p); };
  // The tick comes last, so it stays whole where it meets the cross.
  all["d_del_np"] = [document](Picture& p) { document(p), Cross(p), Tick(p); };

  // The kinds of the files of a file library.
  all["Group"] = Folder;
  all["Item"] = [](Picture& p) { Page(p, false); };
  all["Text"] = [](Picture& p) { Page(p, true); };
  all["Video"] = [](Picture& p) {
    p.Fill(1, 3, 14, 12, kInk);
    for (int x = 2; x <= 13; x += 3) p.Set(x, 4, kWhite), p.Set(x, 11, kWhite);
    p.Fill(3, 6, 12, 9, Rgb{90, 150, 220});
  };
  all["Audio"] = [](Picture& p) {
    p.Disc(5, 12, 2.5, kInk);
    p.Disc(11, 10, 2.5, kInk);
    p.Fill(7, 3, 7, 12, kInk);
    p.Fill(13, 2, 13, 10, kInk);
    // Integer division cuts towards zero, so the beam stays at row 3 up to x = 12 and rises to row
    // 2 only at x = 13.
    p.Line(7, 3, 13, 2, kInk, 2);
  };
  all["Picture"] = [](Picture& p) {
    p.Fill(1, 2, 14, 13, Rgb{150, 200, 245});
    p.Disc(11, 5, 2, kYellow);
    // A hill with its peak at x = 5, where it starts at row 13 - 5 = 8, and one row lower with
    // each column away. From x = 10 on the height is held at 0, leaving row 13 alone, which the
    // frame then covers.
    for (int x = 1; x <= 14; ++x) p.Fill(x, 13 - std::max(0, 5 - std::abs(x - 5)), x, 13, kGreen);
    p.Frame(1, 2, 14, 13, kInk);
  };
  all["Archive"] = [](Picture& p) {
    p.Fill(2, 3, 13, 13, kBrown);
    p.Frame(2, 3, 13, 13, kInk);
    p.Fill(7, 3, 8, 13, kYellow);
    p.Line(2, 6, 13, 6, kInk);
  };

  // The buttons of forms and of table rows.
  all["add"] = [](Picture& p) { Plus(p, kGreen); };
  all["addas"] = [](Picture& p) {
    Page(p, false);
    p.Fill(8, 10, 13, 11, kGreen);
    p.Fill(10, 8, 11, 13, kGreen);
  };
  all["change"] = [](Picture& p) {
    p.Line(3, 12, 11, 4, kOrange, 2);
    p.Fill(11, 2, 13, 4, kRed);
    // Drawn after the shaft, because pixel (3, 13) belongs to both and has to end up dark.
    p.Set(2, 13, kInk), p.Set(3, 13, kInk), p.Set(2, 12, kInk);
  };
  all["delete"] = Cross;
  all["move_up"] = [](Picture& p) { Arrow(p, true); };
  all["move_down"] = [](Picture& p) { Arrow(p, false); };
  all["view"] = [](Picture& p) {
    for (int x = 1; x <= 14; ++x) {
      // Half the eye's opening, multiplied before dividing so that the fraction is not lost. At x
      // = 7 it is 4, giving lids at rows 3 and 12; at x = 14 it is 4 - 28 / 7 = 0, and the lids
      // meet at rows 7 and 8.
      const int h = 4 - std::abs(x - 7) * 4 / 7;
      p.Set(x, 7 - h, kInk), p.Set(x, 8 + h, kInk);
    }
    p.Disc(7.5, 7.5, 2.6, kBlue);
    p.Disc(7.5, 7.5, 1, kInk);
  };
  all["set-save"] = [](Picture& p) {
    p.Fill(2, 2, 13, 13, kBlue);
    p.Fill(4, 2, 11, 6, kWhite);
    p.Fill(5, 9, 10, 13, Rgb{200, 200, 200});
    // The frame goes last to restore the border where the two light areas touch rows 2 and 13.
    p.Frame(2, 2, 13, 13, kInk);
  };
  all["set-load"] = [](Picture& p) {
    Folder(p);
    p.Fill(7, 7, 8, 12, kGreen);
    p.Line(4, 9, 7, 6, kGreen, 2);
    p.Line(8, 6, 11, 9, kGreen, 2);
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // The folder must already exist, since opening a file does not create it. The first failure
  // stops the run and leaves the pictures already written in place.
  for (const auto& [name, draw] : Pictograms()) {
    Picture picture;
    draw(picture);
    if (!picture.Save(std::string(argv[1]) + "/" + name + ".jpg")) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
