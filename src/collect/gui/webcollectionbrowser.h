#pragma once

#include "collect/collectionbrowser.h"

#include <QObject>

class QWebEngineProfile;

namespace velmora {

class CookieJar;

// The collection browser of the program: Qt WebEngine pages in a profile of
// their own, off the record, whose cookie store holds only the cookies the
// program's jar has for the marketplace pages opened (and what those pages
// set since), so that no marketplace script reaches the back-office
// sign-in. A page's window is the wall window "wall": the page with a line
// on what to do and a button that gives the address up.
class WebCollectionBrowser : public QObject, public CollectionBrowser {
    Q_OBJECT
public:
    explicit WebCollectionBrowser(CookieJar& jar, QObject* parent = nullptr);
    ~WebCollectionBrowser() override;

    std::unique_ptr<Browser> openPage(const QString& address) override;

    QWebEngineProfile* profile() const { return profile_; }

private:
    CookieJar& jar_;
    QWebEngineProfile* profile_;
};

} // namespace velmora
