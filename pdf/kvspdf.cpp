/*
 * Turns printer bytes into a PDF held wholly in memory, then puts it on disk in one step. convert
 * checks the arguments, has the bytes decoded into pages and passes these to pdf_document, where
 * cairo draws them line by line and streams the result into a string. The file is touched only
 * after the drawing has succeeded. Drawing errors arrive as std::runtime_error and write errors as
 * Failure; convert turns both into one line of text and status 1.
 */
#include "pdf/kvspdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <ostream>
#include <stdexcept>

#include "posix/atomic_file.h"
#include "text/cp437.h"
#include "platform/failure.h"

namespace kvs::pdf {
namespace {

constexpr const char* font_family = "DejaVu Sans Mono";
// Where a line's characters stand in its 12-point cell: the baseline, below the top.
constexpr double baseline_in_cell = 9;

// Cairo delivers the PDF in pieces; `closure` is the string in pdf_document that collects them, so
// it must live as long as the surface can still write.
cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// One byte gives one character but perhaps several bytes of UTF-8 (0x82 becomes the two bytes of
// é), so columns can't be counted on the result.
std::string utf8_of(const std::string& pc_line) {
  std::string text;
  for (const char c : pc_line) {
    const auto byte = static_cast<unsigned char>(c);
    cp437::append_utf8(text,
                       byte < 32 || byte == 127 ? cp437::glyph(byte) : cp437::to_unicode(byte));
  }
  return text;
}

// Draws one line with every character at its own column, so that the grid holds
// whatever the font's own advance is.
void draw_line(cairo_t* cr, const std::string& pc_line, double baseline) {
  if (pc_line.find_first_not_of(' ') == std::string::npos) return;
  const std::string text = utf8_of(pc_line);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int cluster_count = 0;
  cairo_text_cluster_flags_t flags{};
  // The null glyph and cluster pointers make cairo allocate both arrays, which are freed below.
  check(cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), left_margin, baseline,
                                         text.data(), static_cast<int>(text.size()), &glyphs,
                                         &count, &clusters, &cluster_count, &flags),
        "laying out a line");
  // One glyph per character in a monospaced font; place each cluster at its column.
  int glyph = 0;
  // Cluster k is the character in column k, counted from 0: k = 10 stands at 36 + 7.2 * 10 = 108
  // points, and k = 79 ends at 612, the sheet's right edge.
  for (int k = 0; k < cluster_count; ++k) {
    for (int g = 0; g < clusters[k].num_glyphs && glyph < count; ++g, ++glyph) {
      glyphs[glyph].x = left_margin + column_width * k;
      glyphs[glyph].y = baseline;
    }
  }
  // Passing the text and clusters along with the glyphs keeps the PDF's text searchable.
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs, count, clusters,
                         cluster_count, flags);
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

}  // namespace

std::string pdf_document(const std::vector<Page>& pages) {
  // Declared before the surface so that it is destroyed after it: a surface destroyed by an
  // exception may still write here.
  std::string document;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(append_to, &document, sheet_width, sheet_height));
  check(cairo_surface_status(surface.get()), "making the PDF");
  {
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    check(cairo_status(cr.get()), "making the PDF");
    cairo_select_font_face(cr.get(), font_family, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    // The size at which the font's own advance is the column width.
    cairo_set_font_size(cr.get(), 1);
    cairo_text_extents_t one{};
    cairo_text_extents(cr.get(), "0", &one);
    // An advance of 0.6 at size 1 gives 7.2 / 0.6 = size 12, also the fallback when nothing could
    // be measured.
    cairo_set_font_size(cr.get(), one.x_advance > 0 ? column_width / one.x_advance : 12);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (const Page& page : pages) {
      std::size_t line = 0;
      // The test comes last so that a page without lines still gets its blank sheet; 70 lines take
      // two sheets, of 66 and 4, and exactly 66 take one.
      do {
        for (int row = 0; row < lines_per_sheet && line < page.lines.size(); ++row, ++line)
          draw_line(cr.get(), page.lines[line], row * line_pitch + baseline_in_cell);
        cairo_show_page(cr.get());
      } while (line < page.lines.size());
    }
    // A cairo context keeps its first error and ignores later drawing, so one check covers all the
    // pages.
    check(cairo_status(cr.get()), "drawing the pages");
  }
  // Finishing sends the remaining bytes through append_to; the document is complete only after
  // this.
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()), "finishing the PDF");
  return document;
}

namespace {

std::string reason(const Failure& failure) {
  switch (failure.code) {
    case code::disk_full: return "the disk is full";
    case code::permission_denied: return "writing is not allowed";
    case code::path_not_found: return "the folder is not there";
    default: return error_text(failure.code);
  }
}

}  // namespace

int convert(const std::vector<std::string>& args, std::string_view input, Files& files,
            std::ostream& errors) {
  if (args.size() != 1 || args[0].empty()) {
    errors << "usage: KVSPDF FILE.pdf (the printer bytes on standard input)\n";
    return 2;
  }
  const std::string& path = args[0];
  const std::vector<Page> pages = decode_pages(input, form_images(files));
  // Stopping here keeps an earlier PDF from being replaced by one without pages.
  if (pages.empty()) {
    errors << "KVSPDF: nothing printed in the input; " << path << " is not written\n";
    return 1;
  }
  std::string document;
  try {
    document = pdf_document(pages);
  } catch (const std::runtime_error& error) {
    errors << "KVSPDF: " << error.what() << "; " << path << " is not written\n";
    return 1;
  }
  try {
    write_file_atomically(path, document);
  } catch (const Failure& failure) {
    errors << "KVSPDF: cannot write " << path << ": " << reason(failure) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace kvs::pdf
