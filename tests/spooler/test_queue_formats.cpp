// The choice of the job's format from what a print queue says it takes: the PCL job for a
// raw queue, for a printer that takes PCL and for a class whose members all do, the PDF
// rendering for any other queue.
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

TEST(QueueFormats, AClassTakesThePclJobWhenEveryMemberDoes)
{
    QueueFormats raw, laser, pdf, emptyClass;
    raw.makeAndModel = "Local Raw Printer";
    laser.documentFormats = {"application/pdf", "application/vnd.hp-pcl"};
    pdf.documentFormats = {"application/octet-stream", "application/pdf"};
    emptyClass.isClass = true;
    const struct {
        std::vector<QueueFormats> members;
        bool pcl;
    } cases[] = {
        {{raw, laser}, true},         {{laser}, true}, {{raw, pdf}, false},
        {{pdf, laser}, false},        {{}, false},  // prints nowhere: the PDF, as for any queue
        {{laser, emptyClass}, false},               // a member said to be a class, with none asked
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        formats.isClass = true;
        // What a class reports of itself does not count: the job goes to a member.
        formats.makeAndModel = "Local Raw Printer";
        formats.documentFormats = {"application/octet-stream"};
        formats.members = c.members;
        EXPECT_EQ(queueTakesPcl(formats), c.pcl) << c.members.size() << " members";
    }
}

}  // namespace
