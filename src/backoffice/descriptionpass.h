#pragma once

#include <QString>

namespace velmora {

class Browser;

// How long the off-screen document may take to load, and how often it is
// looked at; tests make them short.
struct DocumentWaits {
    double limitSeconds = 5;
    double pollSeconds = 1;
};

// A description in the writing of the HTML engine: it is put as the body of
// an empty document and read back once the document is complete (or the
// limit has passed), then the engine's blank-page prefixes are taken off the
// addresses again. Without a browser the description stays as it is.
QString normalizeDescriptionHtml(Browser* browser, const QString& html, const DocumentWaits& waits = {});

// The document lives at about:blank, so an engine may write a relative
// picture name ("a.jpg") as "about:blanka.jpg" or "about:blank/a.jpg". Takes
// that prefix off the values of src, href and background attributes only;
// web addresses and the text of the description stay untouched.
QString removeBlankPageAddresses(const QString& html);

} // namespace velmora
