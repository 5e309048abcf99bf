// The toolkit-free PDF print sink (see pdf_print_sink.h).
#include "ui/draw/pdf_print_sink.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>

namespace ui {

namespace {

// The three document objects have fixed numbers, so a page can name its parent before endDoc
// writes the page tree. Pages take the numbers from 4 on.
constexpr int kCatalogue = 1, kPageTree = 2, kInfo = 3, kFirstPageObject = 4;

// A length in device pixels as PDF points (1/72 inch).
std::string Points(int pixels, int dpi) {
  char text[32];
  // 2550 pixels at 300 dpi give 612.0000 points. A resolution of 0 or less counts as 72, one point
  // per pixel, which avoids dividing by zero.
  std::snprintf(text, sizeof text, "%.4f", double(pixels) * 72.0 / (dpi > 0 ? dpi : 72));
  return text;
}

// A literal string: printable ASCII as it is, parentheses and backslashes escaped, other bytes
// as octal escapes.
std::string Literal(const std::string& text) {
  std::string out = "(";
  for (const char c : text) {
    // Through unsigned char, a byte above 0x7F stays positive, so it fails the printable test and
    // prints as three octal digits.
    const auto b = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char escape[8];
      // Three digits in every case, so a digit that follows in the text is not read as part of the
      // escape: byte 0xE9 becomes \351.
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  return out + ")";
}

// The page's pixels as deflated 8-bit RGB rows, top row first.
std::vector<std::uint8_t> DeflatedRgb(const Surface& page) {
  z_stream z{};
  std::vector<std::uint8_t> out;
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return out;
  std::vector<std::uint8_t> row(std::size_t(page.width()) * 3);
  std::uint8_t chunk[1 << 14];
  // Runs deflate until it leaves room in the chunk. A completely filled chunk means more output
  // may be waiting, so the loop goes round again; stopping early would lose data or leave input of
  // the row unread.
  const auto pump = [&](int flush) {
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (z.avail_out == 0);
  };
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      // A mono page has no 32-bit rows; pixel() turns its bits into white or black.
      const std::uint32_t p = page.isMono() ? page.pixel(x, y) : page.row32(y)[x];
      row[std::size_t(x) * 3] = std::uint8_t(p >> 16);
      row[std::size_t(x) * 3 + 1] = std::uint8_t(p >> 8);
      row[std::size_t(x) * 3 + 2] = std::uint8_t(p);
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    pump(Z_NO_FLUSH);
  }
  // Z_FINISH flushes what deflate still holds and writes the end of the zlib stream; without it
  // the image data would be cut short.
  pump(Z_FINISH);
  deflateEnd(&z);
  return out;
}

}  // namespace

// A file still open here never reached the close in endDoc, so it is removed as an aborted
// document.
PdfPrintSink::~PdfPrintSink() {
  if (out_.is_open()) abortDoc();
}

// Must run right before the object's bytes are written, since the stream position becomes its
// cross-reference entry. Numbers may come out of order: the first page starts object 4, which
// leaves slots 1 to 3 at 0 until endDoc fills them.
void PdfPrintSink::beginObject(int number) {
  if (offsets_.size() < std::size_t(number)) offsets_.resize(std::size_t(number), 0);
  offsets_[std::size_t(number - 1)] = static_cast<std::uint64_t>(out_.tellp());
  out_ << number << " 0 obj\n";
}

void PdfPrintSink::streamObject(int number, const std::string& dictionary, const std::vector<std::uint8_t>& data) {
  beginObject(number);
  // The length counts the data alone; the line break before endstream is not part of it.
  out_ << "<<" << dictionary << " /Length " << data.size() << ">>\nstream\n";
  out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out_ << "\nendstream\nendobj\n";
}

bool PdfPrintSink::startDoc(const std::string& name, const PrinterMetrics& m) {
  // Starting again while a document is open discards the unfinished one; the abort must come
  // before the stream is opened anew.
  if (out_.is_open()) abortDoc();
  title_ = name;
  metrics_ = m;
  offsets_.clear();
  pages_.clear();
  out_.open(path_, std::ios::binary | std::ios::trunc);
  if (!out_) return false;
  // The second line is a comment with bytes above 127, the customary sign to other programs that
  // the file holds binary data.
  out_ << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  return bool(out_);
}

bool PdfPrintSink::page(const Surface& page) {
  if (!out_.is_open() || page.isEmpty()) return false;
  // Three numbers per page: the first page takes 4, 5 and 6 (page, content, image), the second 7,
  // 8 and 9.
  const int object = kFirstPageObject + 3 * int(pages_.size());
  const PrinterMetrics& m = metrics_;
  const std::string width = Points(m.physicalWidth, m.logPixelsX);
  const std::string height = Points(m.physicalHeight, m.logPixelsY);
  beginObject(object);
  out_ << "<</Type /Page /Parent " << kPageTree << " 0 R /MediaBox [0 0 " << width << ' ' << height
       << "] /Resources <</XObject <</Im0 " << object + 2 << " 0 R>>>> /Contents " << object + 1
       << " 0 R>>\nendobj\n";
  // The image over the printable area: the sheet's y axis runs upwards.
  const int below = m.physicalHeight - m.offsetY - page.height();
  // The matrix stretches the unit square an image fills to the printable size. With the default
  // metrics, 2400 x 3150 pixels become 576 x 756 points at (18, 18), `below` being 3300 - 75 -
  // 3150 = 75 pixels.
  const std::string place = "q " + Points(page.width(), m.logPixelsX) + " 0 0 " + Points(page.height(), m.logPixelsY) +
                            " " + Points(m.offsetX, m.logPixelsX) + " " + Points(below, m.logPixelsY) +
                            " cm /Im0 Do Q\n";
  streamObject(object + 1, "", std::vector<std::uint8_t>(place.begin(), place.end()));
  streamObject(object + 2,
               "/Type /XObject /Subtype /Image /Width " + std::to_string(page.width()) + " /Height " +
                   std::to_string(page.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
               DeflatedRgb(page));
  pages_.push_back(object);
  return bool(out_);
}

// Writes the objects that need the finished page list, then the table of their offsets. The
// table's own position is taken before its first byte, as the trailer has to point there.
bool PdfPrintSink::endDoc() {
  if (!out_.is_open()) return false;
  beginObject(kPageTree);
  out_ << "<</Type /Pages /Kids [";
  for (const int p : pages_) out_ << p << " 0 R ";
  out_ << "] /Count " << pages_.size() << ">>\nendobj\n";
  beginObject(kCatalogue);
  out_ << "<</Type /Catalog /Pages " << kPageTree << " 0 R>>\nendobj\n";
  beginObject(kInfo);
  out_ << "<</Title " << Literal(title_) << " /Creator (kx)>>\nendobj\n";
  const auto xref = static_cast<std::uint64_t>(out_.tellp());
  // One more than the objects written, for the free entry 0 that heads the table.
  out_ << "xref\n0 " << offsets_.size() + 1 << "\n0000000000 65535 f \n";
  for (const std::uint64_t offset : offsets_) {
    char entry[24];
    // Each entry must be exactly 20 bytes, as readers compute its place; the space before the line
    // feed makes up the length, and the stream's binary mode keeps the line feed one byte.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    out_ << entry;
  }
  out_ << "trailer\n<</Size " << offsets_.size() + 1 << " /Root " << kCatalogue << " 0 R /Info " << kInfo
       << " 0 R>>\nstartxref\n" << xref << "\n%%EOF\n";
  const bool ok = bool(out_);
  out_.close();
  // Closing writes the remaining buffered bytes, so a full disk may show only now; hence the
  // second test.
  return ok && !out_.fail();
}

// Does nothing once the file is closed, so a finished document is not deleted. The file is closed
// before removal because some systems refuse to delete an open one, and the error_code form keeps
// remove from throwing in the destructor.
void PdfPrintSink::abortDoc() {
  if (!out_.is_open()) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace ui
