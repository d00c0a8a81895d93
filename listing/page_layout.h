// Page layout and printer control of tarnel: startJob and endJob (PCL job set-up and
// reset), newPageHalf (sheet routing, bars, footer, header line) and newLine (line
// numbers), on the job's PageState.
#pragma once

#include "host/dos/streams.h"
#include "listing/file_entry.h"
#include "listing/listing_settings.h"
#include "listing/page_state.h"

// startJob opens nullSink as the page's null stream.
void startJob(PageState& page, const ListingSettings& settings, OutStream& nullSink);
void endJob(const PageState& page, const ListingSettings& settings);
void newPageHalf(PageState& page, const ListingSettings& settings, const FileEntry& entry);
void newLine(PageState& page, const ListingSettings& settings, const FileEntry& entry);
