// The file upload service (/fileupload, multipart), the picture bank's
// registration (/photobank/ajaxPhotobank.htm) and the picture host that
// serves the bank's pictures (a host of its own, not a marketplace's).

#include "sandbox/sandboxstate.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <vector>

namespace velmora::sandbox {

// Returns the parts of a multipart body, or an empty list when the content type has no
// "boundary=". The delimiter is "--" plus everything after "boundary=". Each part must start with
// CRLF after its delimiter, and its header block must end before the next CRLF plus delimiter.
// Parsing stops at the closing "--" delimiter or at the first part that breaks these rules,
// keeping what came before. For boundary=XY, the body "--XY\r\nContent-Disposition: form-data;
// name=\"rule\"\r\n\r\nabc\r\n--XY--" yields one part named "rule" with content "abc".
std::vector<MultipartPart> multipartParts(const std::string& body, const std::string& contentType) {
    std::vector<MultipartPart> parts;
    const std::string key = "boundary=";
    const size_t at = contentType.find(key);
    if (at == std::string::npos) return parts;
    const std::string delimiter = "--" + contentType.substr(at + key.size());
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) break;
        if (body.compare(pos, 2, "\r\n") != 0) break;
        const size_t headersEnd = body.find("\r\n\r\n", pos);
        // The search includes the CRLF before the delimiter, so that CRLF is not counted as part
        // of the content.
        const size_t next = body.find("\r\n" + delimiter, pos);
        // A blank line found after the next delimiter belongs to a later part, so this part has no
        // header end of its own.
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next) break;
        const std::string headers = body.substr(pos + 2, headersEnd - pos - 2);
        MultipartPart part;
        // Returns the quoted value after name=", or an empty string when the marker is absent;
        // with no closing quote, the value runs to the end of the headers.
        const auto field = [&headers](const std::string& name) {
            const std::string marker = name + "=\"";
            const size_t from = headers.find(marker);
            if (from == std::string::npos) return std::string();
            const size_t start = from + marker.size();
            return headers.substr(start, headers.find('"', start) - start);
        };
        // The leading "; " stops the search from matching the name=" inside filename=".
        part.name = field("; name");
        part.filename = field("filename");
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(part);
        // This points pos at the delimiter itself, past the CRLF, so the loop's step past the
        // delimiter lands on the part's own CRLF or the closing "--".
        pos = next + 2;
    }
    return parts;
}

void addPictureBankRoutes(SandboxState& state) {
    // For this path the pre-routing handler sets the Content-Type aside, so request.body keeps the
    // multipart bytes unparsed.
    state.rawBodyPaths.insert("/fileupload");
    state.host(Host::Upload).Post("/fileupload", [&state](const httplib::Request& request, httplib::Response& response) {
        const RecordedRequest sent = recordOf(request, request.body);
        // The record restores the Content-Type that was set aside, so the boundary can be read
        // from it.
        const std::vector<MultipartPart> parts = multipartParts(request.body, sent.header("Content-Type").toStdString());
        const MultipartPart* file = nullptr;
        bool rule = false;
        for (const MultipartPart& part : parts) {
            // If a name repeats, the last part with that name wins; the rule part counts only when
            // its content matches exactly.
            if (part.name == "Filedata") file = &part;
            if (part.name == "rule") rule = part.content == "wsproductImageRule";
        }
        // Both the file part and the exact rule are required, and any other case gets the same
        // plain failure text.
        if (!file || !rule) {
            response.set_content("upload failed", "text/html; charset=utf-8");
            return;
        }
        // The hex digest is lowercase and 32 characters long, and it is used in both the save path
        // and the fileMd5 field.
        const std::string md5 =
            QCryptographicHash::hash(QByteArray::fromStdString(file->content), QCryptographicHash::Md5).toHex().toStdString();
        std::string id;
        {
            // Ids come from a counter under the shared lock, so concurrent uploads never share an
            // id; the bytes are kept under that id until the bank registration copies them.
            std::lock_guard lock(state.mutex);
            id = std::to_string(state.backOffice.nextUploadId++);
            state.backOffice.uploads[id] = file->content;
        }
        // The upload service writes its save path with escaped backslashes.
        const std::string savePath = "\\\\\\/kf\\\\\\/" + id + "_" + md5 + ".jpg";
        const std::string url = state.baseUrl(Host::Upload) + "\\\\\\/tmp\\\\\\/" + id + ".jpg";
        // The answer is a script that hands parent.done a flat list of value/label pairs; height
        // and width are fixed at 100 and 120 whatever the picture is.
        response.set_content("<script>parent.done(['" + savePath + "','fileSavePath','" + url + "','fileURL','" +
                                 file->filename + "','fileName','" + std::to_string(file->content.size()) +
                                 "','fileSize','100','fileHeight','120','fileWidth','" + md5 + "','fileMd5']);</script>",
                             "text/html; charset=utf-8");
    });

    // Registers an upload into the bank. From imageFiles it takes the text after
    // "fileSavePath:/kf/" up to the next '|' (or to the end) as the name, and the part of that
    // name before the first '_' as the upload id. For example, "fileSavePath:/kf/7_ab12.jpg|x"
    // gives the name "7_ab12.jpg" and the id "7".
    officePage(state, "POST", "/photobank/ajaxPhotobank.htm",
               [&state](const std::string&, const httplib::Request& request, httplib::Response& response) {
                   const std::string line = request.get_param_value("imageFiles");
                   const std::string key = "fileSavePath:/kf/";
                   const size_t at = line.find(key);
                   if (request.get_param_value("event") != "uploadImage" || at == std::string::npos) {
                       response.set_content("{\"success\":false}", "application/json");
                       return;
                   }
                   const std::string name = line.substr(at + key.size(), line.find('|', at) - at - key.size());
                   const std::string id = name.substr(0, name.find('_'));
                   std::lock_guard lock(state.mutex);
                   const auto upload = state.backOffice.uploads.find(id);
                   // An unknown id fails without touching the bank.
                   if (upload == state.backOffice.uploads.end()) {
                       response.set_content("{\"success\":false}", "application/json");
                       return;
                   }
                   // The picture is stored under the same "/kf/<name>" path that the picture host
                   // receives, so the URL in the answer serves these bytes.
                   state.backOffice.bank["/kf/" + name] = upload->second;
                   response.set_content("{\"0\":{\"photobankUrl\":\"" + state.baseUrl(Host::PictureBank) + "/kf/" + name +
                                            "\"}}",
                                        "application/json");
               });

    // The bank is looked up by the full request path; the answer is 404 for an unregistered
    // picture or after dropBankPictures has cleared the bank.
    state.host(Host::PictureBank).Get(R"(/kf/(.+))", [&state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        const auto found = state.backOffice.bank.find(request.path);
        if (found == state.backOffice.bank.end()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second, "image/jpeg");
    });
}

} // namespace velmora::sandbox
