#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

class Database;
class Network;
class Progress;
class Session;

// One account's picture folder (image/<account>/ of the program folder) and
// what storing into it needs: the network for downloads, the account's
// picture database (table pic) and, optionally, the progress whose bar shows
// the per-picture text. Every stored file is named by the CRC-32 of its
// source plus the source's extension, so nothing a page says decides a path.
struct PictureStore {
    Network& network;
    Database& picConn;
    QString folder; // full path, ending in "/"
    Progress* progress = nullptr;
};

// The current session's store for an account's folder (created when missing).
PictureStore pictureStore(Session& session, const QString& account);

// The folder's full path, ending in "/".
QString pictureFolder(const QString& programFolder, const QString& account);

// Whether a local file given as a source may be copied into the folder:
// files the person chose themselves may; sources read from a page or a
// collected description never, or a page could have any readable file of the
// machine copied into the store and uploaded.
enum class LocalFiles { Refused, Allowed };

// Whether web pictures of a description are fetched into the folder or kept
// as addresses: the editor leaves them on the web, collected descriptions
// bring them home.
enum class RemotePictures { Fetched, Kept };

// A file name without any folder part: not empty, not "." or "..", and
// without "/", "\" or a drive colon.
bool isBarePictureName(const QString& name);

// Whether the bytes start like a JPEG, PNG, GIF, BMP or WebP picture.
bool looksLikePicture(const QByteArray& head);

// The bar's text while picture number n of the current product is
// transferred.
QString pictureProgressText(bool upload, int number);

// The picture of a reference (web address, name in the folder, local file or
// its file: address) stored in the folder; its file name, or empty text when it cannot be
// fetched, found or copied, or is no picture. From the back office, an
// address already in table pic is not fetched again, and a new one is
// recorded there.
QString storePicture(PictureStore& store, const QString& reference, bool fromBackOffice, int number,
                     LocalFiles localFiles = LocalFiles::Refused);

// Stores the picture of every img tag of a description and points the tag at
// the stored name; a tag whose picture cannot be stored is removed. With
// RemotePictures::Kept a web address stays in its tag as it is.
QString storeHtmlPictures(PictureStore& store, const QString& html, bool fromBackOffice,
                          LocalFiles localFiles = LocalFiles::Refused,
                          RemotePictures remote = RemotePictures::Fetched);

// The description for display: bare picture names get the folder's full path,
// tags without a source go.
QString showHtmlPictures(const QString& html, const QString& folder);

} // namespace velmora
