// The choice of the job's format from what a print queue says it takes: the PCL job for a
// raw queue and for a printer that takes PCL, the PDF rendering for any other queue.
#include "host/printer/printer_formats.h"

#include <gtest/gtest.h>

namespace {

TEST(QueueFormats, RawQueuesAndPclPrintersTakeThePclJob)
{
    const struct {
        const char* makeAndModel;
        std::vector<std::string> formats;
        bool pcl;
    } cases[] = {
        {"Local Raw Printer", {"application/octet-stream"}, true},
        {"local raw printer", {}, true},
        {"", {"application/octet-stream"}, true},  // nothing is converted for it
        {"Office Laser", {"application/octet-stream", "application/vnd.cups-raw"}, true},
        {"Office Laser", {"application/pdf", "application/vnd.hp-PCL", "text/plain"}, true},
        {"Office Laser", {"APPLICATION/VND.HP-PCL"}, true},
        {"Generic PDF Printer",
         {"application/octet-stream", "application/pdf", "image/png", "text/plain"},
         false},
        {"Photo Inkjet", {"application/pdf", "application/postscript", "image/urf"}, false},
        {"Raw Photo Inkjet", {"application/pdf"}, false},  // "raw" in a name proves nothing
        {"", {}, false},  // a queue that says nothing gets what any spooler converts
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        formats.makeAndModel = c.makeAndModel;
        formats.documentFormats = c.formats;
        EXPECT_EQ(queueTakesPcl(formats), c.pcl)
            << c.makeAndModel << " " << (c.formats.empty() ? "" : c.formats.back());
    }
}

}  // namespace
