// The file upload service (/fileupload, multipart), the picture bank's
// registration (/photobank/ajaxPhotobank.htm) and the picture host that
// serves the bank's pictures (a host of its own, not a marketplace's).

#include "sandbox/sandboxstate.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace velmora::sandbox {

void addPictureBankRoutes(SandboxState& state) {
    state.host(Host::Upload).Post("/fileupload", [&state](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_file("Filedata") || request.get_file_value("rule").content != "wsproductImageRule") {
            response.set_content("upload failed", "text/html; charset=utf-8");
            return;
        }
        const httplib::MultipartFormData file = request.get_file_value("Filedata");
        const std::string md5 =
            QCryptographicHash::hash(QByteArray::fromStdString(file.content), QCryptographicHash::Md5).toHex().toStdString();
        std::string id;
        {
            std::lock_guard lock(state.mutex);
            id = std::to_string(state.backOffice.nextUploadId++);
            state.backOffice.uploads[id] = file.content;
        }
        // The upload service writes its save path with escaped backslashes.
        const std::string savePath = "\\\\\\/kf\\\\\\/" + id + "_" + md5 + ".jpg";
        const std::string url = state.baseUrl(Host::Upload) + "\\\\\\/tmp\\\\\\/" + id + ".jpg";
        response.set_content("<script>parent.done(['" + savePath + "','fileSavePath','" + url + "','fileURL','" +
                                 file.filename + "','fileName','" + std::to_string(file.content.size()) +
                                 "','fileSize','100','fileHeight','120','fileWidth','" + md5 + "','fileMd5']);</script>",
                             "text/html; charset=utf-8");
    });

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
                   if (upload == state.backOffice.uploads.end()) {
                       response.set_content("{\"success\":false}", "application/json");
                       return;
                   }
                   state.backOffice.bank["/kf/" + name] = upload->second;
                   response.set_content("{\"0\":{\"photobankUrl\":\"" + state.baseUrl(Host::PictureBank) + "/kf/" + name +
                                            "\"}}",
                                        "application/json");
               });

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
