// The document formats of a print queue, asked of the spooler with an IPP
// Get-Printer-Attributes request, and the choice between the PCL job and its rendering.
#include "host/printer_formats.h"

#include <cups/cups.h>

#include <strings.h>

namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr double kIoTimeoutSeconds = 60.0;
constexpr const char* kRawMakeAndModel = "Local Raw Printer";

const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }
int giveUp(http_t*, void*) { return 0; }

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string lastError()
{
    const char* text = cupsLastErrorString();
    return text && *text ? text : "unknown error";
}

// The queue's own name: the one given without its "/instance", or the default's.
bool resolveQueue(http_t* http, const std::string& queue, std::string& name, std::string& error)
{
    if (!queue.empty()) {
        name = queue.substr(0, queue.find('/'));
        return true;
    }
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) {
        error = "no default print queue: " + lastError();
        return false;
    }
    name = dest->name;
    cupsFreeDests(1, dest);
    return true;
}

void readFormats(ipp_t* response, QueueFormats& formats)
{
    if (ipp_attribute_t* model = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT))
        formats.makeAndModel = ippGetString(model, 0, nullptr);
    ipp_attribute_t* supported =
        ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE);
    for (int i = 0; supported != nullptr && i < ippGetCount(supported); ++i)
        formats.documentFormats.emplace_back(ippGetString(supported, i, nullptr));
}

bool requestFormats(http_t* http, QueueFormats& formats, std::string& error)
{
    static const char* const kAttributes[] = {"printer-make-and-model",
                                              "document-format-supported"};
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                     ippPort(), "/printers/%s", formats.queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                  nullptr, kAttributes);
    ipp_t* response = cupsDoRequest(http, request, "/");
    const bool answered = response != nullptr && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    if (answered)
        readFormats(response, formats);
    else
        error = "print queue " + formats.queue + ": " + lastError();
    ippDelete(response);
    return answered;
}

}  // namespace

bool askQueueFormats(const std::string& queue, QueueFormats& formats, std::string& error)
{
    formats = QueueFormats{};
    cupsSetPasswordCB2(noPassword, nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (http == nullptr) {
        error = std::string("cannot reach the print spooler at ") + cupsServer();
        return false;
    }
    httpSetTimeout(http, kIoTimeoutSeconds, giveUp, nullptr);
    const bool asked = resolveQueue(http, queue, formats.queue, error) &&
                       requestFormats(http, formats, error);
    httpClose(http);
    return asked;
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
