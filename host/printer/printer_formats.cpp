// The document formats of a print queue, asked of the spooler with an IPP
// Get-Printer-Attributes request, and the choice between the PCL job and its rendering.
#include "host/printer/printer_formats.h"

#include "host/printer/cups_library.h"

#include <strings.h>

namespace {

constexpr const char* kRawMakeAndModel = "Local Raw Printer";

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The queue's own name: the one given without its "/instance", or the default's.
bool resolveQueue(const CupsLibrary& cups, http_t* http, const std::string& queue,
                  std::string& name, std::string& error)
{
    if (!queue.empty()) {
        name = queueName(queue);
        return true;
    }
    cups_dest_t* dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) {
        error = "no default print queue: " + lastSpoolerError(cups);
        return false;
    }
    name = dest->name;
    cups.cupsFreeDests(1, dest);
    return true;
}

void readFormats(const CupsLibrary& cups, ipp_t* response, QueueFormats& formats)
{
    if (ipp_attribute_t* model =
            cups.ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT))
        formats.makeAndModel = cups.ippGetString(model, 0, nullptr);
    ipp_attribute_t* supported =
        cups.ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; supported != nullptr && i < cups.ippGetCount(supported); ++i)
        formats.documentFormats.emplace_back(cups.ippGetString(supported, i, nullptr));
}

bool requestFormats(const CupsLibrary& cups, http_t* http, QueueFormats& formats,
                    std::string& error)
{
    static const char* const kAttributes[] = {"printer-make-and-model",
                                              "document-format-supported"};
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", formats.queue.c_str());
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                       nullptr, kAttributes);
    ipp_t* response = cups.cupsDoRequest(http, request, "/");
    const bool answered = response != nullptr && cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    if (answered)
        readFormats(cups, response, formats);
    else
        error = "print queue " + formats.queue + ": " + lastSpoolerError(cups);
    cups.ippDelete(response);
    return answered;
}

}  // namespace

bool askQueueFormats(const SpoolJob& job, const std::string& queue, QueueFormats& formats,
                     std::string& error)
{
    formats = QueueFormats{};
    if (!job.cups || job.connection == nullptr) {
        error = "no connection to the print spooler";
        return false;
    }
    http_t* http = static_cast<http_t*>(job.connection);
    return resolveQueue(*job.cups, http, queue, formats.queue, error) &&
           requestFormats(*job.cups, http, formats, error);
}

// A queue that converts nothing (it takes only raw data, as a queue whose PPD declares PCL
// as its printer's input does) passes the bytes to a printer that takes them as they are.
bool queueTakesPcl(const QueueFormats& formats)
{
    if (sameText(formats.makeAndModel, kRawMakeAndModel))
        return true;
    bool onlyRaw = !formats.documentFormats.empty();
    for (const std::string& format : formats.documentFormats) {
        if (sameText(format, "application/vnd.hp-pcl"))
            return true;
        if (!sameText(format, "application/octet-stream") &&
            !sameText(format, "application/vnd.cups-raw"))
            onlyRaw = false;
    }
    return onlyRaw;
}
