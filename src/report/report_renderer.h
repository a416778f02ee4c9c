// The banded report renderer: lays a template's bands out over a report table
// and paints them onto any paged Qt device (a PDF writer, a printer, the print
// preview's printer) with QPainter.
//
// Two passes: the first measures every record's band and breaks the pages (so
// "Page N of M" knows M); the second paints the pages one after the other,
// each handed to the device before the next is begun, so only one page is
// ever held. A band is never split across pages unless it is taller than a
// whole page.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/date_value.h"
#include "report/report_dataset.h"
#include "report/report_template.h"

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;
class QPageLayout;

namespace ledgerlift {

// What becomes of a text with a character that no font can draw. A PDF is
// written with no one looking at it and is refused (LedgerliftError of kind
// CannotSave, "Cannot save to this file", with the character in the reason); a
// preview shows the font's box in its place to the person looking at it.
enum class MissingCharacters { Refuse, ShowBox };

// Told how far a report has come while it is laid out and painted, on the
// thread that renders it (a worker may render onto a PDF writer or a printer
// while the window shows the progress); it may stop the report.
struct ReportProgress {
    // The share of the work done, 0 to 1, at least every few hundred records;
    // false stops the report, which then throws ReportCancelled.
    std::function<bool(double done)> onProgress;
};

// The report was stopped through its ReportProgress. Nothing is left of a PDF
// file that was being written.
class ReportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the report was stopped"; }
};

class ReportRenderer {
public:
    // Throws LedgerliftError("The report template cannot be read") when a text
    // refers to something the table does not have. device gives the metrics
    // (its resolution); today is what {DATE} shows. Needs a QGuiApplication.
    //
    // Texts are drawn with the template's font family, or one with its
    // metrics, or with the faces the program carries when the system has no
    // font that draws the template's own texts (on a server or in a container
    // there may be none). When not even those can, it throws
    // LedgerliftError(ErrorKind::CannotSave, "Cannot save to this file", reason).
    ReportRenderer(const ReportTemplate& report, const TReportDataset& dataset, const QPaintDevice& device,
        DateValue today, MissingCharacters missing = MissingCharacters::ShowBox);
    ~ReportRenderer();
    ReportRenderer(const ReportRenderer&) = delete;
    ReportRenderer& operator=(const ReportRenderer&) = delete;

    // Who is told of the progress (not owned; null: nobody).
    void SetProgress(const ReportProgress* progress);

    // Lays the report out (once) and returns its number of pages.
    int PageCount();
    // Paints every page, calling newPage between two pages. The painter's
    // origin must be the page's top-left corner.
    void Paint(QPainter& painter, const std::function<void()>& newPage);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The template's paper with no margins of the device's own: bands are placed
// from the paper's corner by the template's margins.
QPageLayout TemplatePageLayout(const ReportTemplate& report);

// Paints the whole report onto a device whose page layout the caller has set
// (TemplatePageLayout). Returns the number of pages.
int PaintReport(const ReportTemplate& report, const TReportDataset& dataset, QPagedPaintDevice& device, DateValue today,
    MissingCharacters missing = MissingCharacters::ShowBox, const ReportProgress* progress = nullptr);

// Writes the report as a PDF document (fonts embedded) at path, through a
// temporary file renamed into place: on any failure, a text that no font can
// draw among them, the file that was there is left as it was and
// LedgerliftError(ErrorKind::CannotSave, "Cannot save to this file", reason)
// is thrown.
// title becomes the document's title. A report stopped through progress
// throws ReportCancelled and leaves no file (and an old one as it was).
void WriteReportPdf(const ReportTemplate& report, const TReportDataset& dataset, const std::string& path,
    const std::string& title, DateValue today, const ReportProgress* progress = nullptr);

} // namespace ledgerlift
