#pragma once

// The eBay listings whose description lives in a frame of its own: the
// classic layout with its frame, the newer layouts (title, price and item
// specifics in "x-"/"ux-" components) and frames that answer badly.

#include "sandbox/sandboxstate.h"

#include <QString>

namespace velmora::sandbox {

// The classic listing with its description in a frame: 301 to 309.
bool isFramedClassicListing(int id);
// The newer layouts: 321 to 329 (item specifics as dl lists on odd ids, as
// nested divs on even ones) and 331 to 333, whose frames answer with 404,
// slowly (?seconds=, default 3) and with bytes that are no text.
bool isNewLayoutListing(int id);
QString newLayoutListing(const QString& host, int id);

// The layout of 2025-26 as eBay's sites in other countries serve it: 341 to
// 345 (a sale price alone, prices in euros, pounds, Australian dollars and
// Swiss francs, item specifics in "About this product" blocks, the frame's
// address only in the page's script data on some).
bool isCurrentLayoutListing(int id);
QString currentLayoutListing(const QString& host, int id);

// The frame's address of a listing; the classic layout's takes the frame
// address of 2016 pages, the newer ones that of today's pages.
QString descriptionFrameAddress(const QString& host, int id);

// Condition cells with the page's own link texts, as real listings show them.
QString classicConditionCell();

// The description documents of the frames.
void addEbayDescriptionRoutes(SandboxState& state);

} // namespace velmora::sandbox
