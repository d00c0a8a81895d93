// The printer job drawn as a PCL printer would print it: as a PDF for print queues that
// do not take PCL and for a preview (written by the back end itself), and as page images
// for tests (through cairo).
// Operations: openPdfRender, pdfRenderWrite (a StreamSinkFn), pdfRenderPages,
// pdfRenderSheetBegun, finishPdfRender; renderPclImages.
//
// The back end's own header: its users reach the PDF through the table of host/pdf/
// pdf_module.h (the linked table, or the module's that tarnel loads on its first PDF, so
// that a run that makes no PDF never maps cairo), which holds the use and the codes.
//
// The PDF is delivered as its pages end, in pieces of 64 KiB; its font (DejaVu Sans Mono,
// else Liberation Mono, found through fontconfig) is embedded as a subset at the end,
// with the map from its codes to characters, so that the text can be searched and
// copied. The rendering's outcome (PdfRenderOutcome) holds its status and, once it is
// finished, its counts: pagesWritten 0 means the job printed nothing (the PDF then holds
// one blank page, as a PDF must hold one); skippedSequences counts the escape sequences
// a LaserJet II would not know (the interpreter's count), droppedMarks the marks that a
// page could not hold (a page draws at most kPageMarkLimit marks; a glyph struck again on
// its cell, or a rule filled again alike, is drawn once and not counted). Every code
// other than kRenderOk comes with a text in error.
#pragma once

#include "host/dos/streams.h"
#include "host/pdf/paper.h"
#include "host/pdf/pdf_module.h"
#include "pcl_interpreter/pcl_interpreter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RenderCanvas;  // the fonts and the drawing surface
// Releases a canvas: its fonts, and a PDF that was not finished.
struct RenderCanvasDeleter {
    void operator()(RenderCanvas* canvas) const;
};
struct PdfRender {
    PdfPaper paper = PdfPaper::Letter;  // the paper in the printer, set before the open: a
                                        // job's sheets are its size, their content where a
                                        // PCL printer puts it on that paper
    PaperMargins margins;               // the printer's margins, set before the open: each
                                        // sheet's content is kept inside them (page_fit.h)
    PclInterpreter pcl;
    std::unique_ptr<RenderCanvas, RenderCanvasDeleter> canvas;
    PdfRenderOutcome outcome;  // the status; the counts once the rendering is finished
};

// Finds the font and starts the PDF on sink. Returns kRenderOk, or kRenderNoFont or
// kRenderFailed (nothing usable was written then).
int openPdfRender(PdfRender& render, StreamSinkFn sink, void* sinkContext);

// StreamSinkFn: takes the next PCL bytes (render is the PdfRender). False once the PDF
// cannot be written any more; the bytes are then dropped.
bool pdfRenderWrite(void* render, const char* bytes, size_t count);

// The pages done so far, copies included.
int64_t pdfRenderPages(const PdfRender& render);

// True once a sheet has begun (it is being drawn, or done).
bool pdfRenderSheetBegun(const PdfRender& render);

// Ends the job (a last sheet with marks is printed), completes the PDF and delivers the
// last of it to the sink. Returns the render's status; its outcome's counts are final.
// The render can be opened again afterwards.
int finishPdfRender(PdfRender& render);

// A page drawn into memory: gray levels, 0 black to 255 white, row after row.
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> gray;
};

// Draws a whole job into page images at dotsPerInch (copies as repeated pages).
int renderPclImages(std::string_view job, double dotsPerInch, std::vector<PageImage>& pages,
                    std::string& error);
