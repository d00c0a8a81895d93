// The document formats and default medium of a print queue, asked of the spooler with an
// IPP Get-Printer-Attributes request (for a class, of each member too), and the choice
// between the PCL job and its rendering.
#include "host/printer/printer_formats.h"

#include "common/ascii.h"
#include "host/printer/cups_library.h"

#include <algorithm>

namespace {

constexpr const char* kRawMakeAndModel = "Local Raw Printer";

const char* firstString(const CupsLibrary& cups, ipp_t* answer, const char* name, ipp_tag_t tag)
{
    ipp_attribute_t* attribute = cups.ippFindAttribute(answer, name, tag);
    return attribute != nullptr ? cups.ippGetString(attribute, 0, nullptr) : nullptr;
}

// The margins of the default medium's collection (hundredths of a millimetre).
PaperMargins mediaMargins(const CupsLibrary& cups, ipp_t* answer)
{
    PaperMargins margins;
    ipp_attribute_t* defaults =
        cups.ippFindAttribute(answer, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* medium = defaults != nullptr ? cups.ippGetCollection(defaults, 0) : nullptr;
    if (medium == nullptr)
        return margins;
    const struct {
        const char* name;
        int PaperMargins::*side;
    } kSides[] = {{"media-top-margin", &PaperMargins::top},
                  {"media-bottom-margin", &PaperMargins::bottom},
                  {"media-left-margin", &PaperMargins::left},
                  {"media-right-margin", &PaperMargins::right}};
    for (const auto& side : kSides) {
        ipp_attribute_t* value = cups.ippFindAttribute(medium, side.name, IPP_TAG_INTEGER);
        if (value != nullptr)
            margins.*side.side = std::max(0, cups.ippGetInteger(value, 0));
    }
    return margins;
}

void readAnswer(const CupsLibrary& cups, ipp_t* answer, QueueFormats& formats,
                std::vector<std::string>& members)
{
    if (const char* model = firstString(cups, answer, "printer-make-and-model", IPP_TAG_TEXT))
        formats.makeAndModel = model;
    ipp_attribute_t* supported =
        cups.ippFindAttribute(answer, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; supported != nullptr && i < cups.ippGetCount(supported); ++i)
        formats.documentFormats.emplace_back(cups.ippGetString(supported, i, nullptr));
    if (const char* media = firstString(cups, answer, "media-default", IPP_TAG_ZERO))
        formats.mediaDefault = media;
    formats.paper = paperNamed(formats.mediaDefault);
    formats.margins = mediaMargins(cups, answer);
    ipp_attribute_t* type = cups.ippFindAttribute(answer, "printer-type", IPP_TAG_ZERO);
    ipp_attribute_t* names = cups.ippFindAttribute(answer, "member-names", IPP_TAG_NAME);
    formats.isClass = names != nullptr ||
                      (type != nullptr && (cups.ippGetInteger(type, 0) & CUPS_PRINTER_CLASS) != 0);
    for (int i = 0; names != nullptr && i < cups.ippGetCount(names); ++i)
        members.emplace_back(cups.ippGetString(names, i, nullptr));
}

// One Get-Printer-Attributes request, within the current exchange; a class's members'
// names go to members.
bool askQueue(SpoolerLink& link, const std::string& queue, QueueFormats& formats,
              std::vector<std::string>& members, std::string& error)
{
    static const char* const kAttributes[] = {"printer-make-and-model", "document-format-supported",
                                              "media-default",          "media-col-default",
                                              "printer-type",           "member-names"};
    const CupsLibrary& cups = link.cups;
    ipp_t* request = newQueueRequest(link, IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof kAttributes / sizeof kAttributes[0], nullptr, kAttributes);
    ipp_t* answer = exchangeRequest(link, request, "/", error);
    if (answer == nullptr)
        return false;
    readAnswer(cups, answer, formats, members);
    cups.ippDelete(answer);
    return true;
}

}  // namespace

bool askQueueFormats(const std::string& queue, QueueFormats& formats, std::string& error,
                     double stallSeconds)
{
    formats = QueueFormats{};
    SpoolerConnection spooler;
    return connectSpooler(spooler, error, stallSeconds) &&
           askQueueFormats(spooler, queue, formats, error);
}

bool askQueueFormats(SpoolerConnection& spooler, const std::string& queue, QueueFormats& formats,
                     std::string& error)
{
    formats = QueueFormats{};
    std::string name;
    if (spooler.link == nullptr) {
        error = "not connected to the print spooler";
        return false;
    }
    if (!chooseSpoolQueue(spooler, queue, name, error))
        return false;
    formats.queue = shownQueueName(name);
    SpoolerLink& link = *spooler.link;
    beginExchange(link);
    std::vector<std::string> members;
    if (!askQueue(link, name, formats, members, error))
        return false;
    // A class's members are asked once, not their own members: the spooler makes no class
    // of classes.
    for (const std::string& member : members) {
        QueueFormats& asked = formats.members.emplace_back();
        asked.queue = shownQueueName(member);
        std::vector<std::string> nested;
        if (!askQueue(link, member, asked, nested, error)) {
            error = "class member " + asked.queue + ": " + error;
            return false;
        }
    }
    return true;
}

// A queue that converts nothing (it takes only raw data, as a queue whose PPD declares PCL
// as its printer's input does) passes the bytes to a printer that takes them as they are. A
// class passes the job to one of its members, any of them.
bool queueTakesPcl(const QueueFormats& formats)
{
    if (formats.isClass)
        return !formats.members.empty() &&
               std::all_of(formats.members.begin(), formats.members.end(), queueTakesPcl);
    if (equalsIgnoringCase(formats.makeAndModel, kRawMakeAndModel))
        return true;
    bool onlyRaw = !formats.documentFormats.empty();
    for (const std::string& format : formats.documentFormats) {
        if (equalsIgnoringCase(format, "application/vnd.hp-pcl"))
            return true;
        if (!equalsIgnoringCase(format, "application/octet-stream") &&
            !equalsIgnoringCase(format, "application/vnd.cups-raw"))
            onlyRaw = false;
    }
    return onlyRaw;
}

PaperMargins queueMargins(const QueueFormats& formats)
{
    PaperMargins margins = formats.margins;
    for (const QueueFormats& member : formats.members) {
        margins.top = std::max(margins.top, member.margins.top);
        margins.bottom = std::max(margins.bottom, member.margins.bottom);
        margins.left = std::max(margins.left, member.margins.left);
        margins.right = std::max(margins.right, member.margins.right);
    }
    return margins;
}
