/*
 * Carries out the commands that run on the worker thread. Each one reads its arguments through
 * text_argument, does its file or download work and returns either JSON or the first error it
 * meets. Both picture commands share write_picture and answer the saved path. Showing and opening
 * files goes through the functions in CommandContext, which have to be set before a command calls
 * them.
 */
#include "core/commands.h"

#include "core/base64.h"
#include "core/file_name.h"
#include "core/file_write.h"

namespace lumora {

namespace {

std::string quoted(std::string_view name) {
    return "`" + std::string(name) + "`";
}

// Writes a picture into the picture folder and answers its full path.
Result<std::filesystem::path> write_picture(const std::string& base64, const std::string& file_name,
                                            const CommandContext& context) {
    // Decoding has no failure result, so a text without any Base64 symbols still leads to a file,
    // an empty one.
    const auto bytes = decode_base64(base64);
    const auto folder = picture_folder(context.env);
    if (auto created = create_folder(folder); !created) return Error{created.error()};
    // The name is joined as given, and an absolute path would replace the folder altogether, so
    // callers pass a fixed name or one from sanitize_file_name.
    const auto target = full_path(folder / std::filesystem::path(file_name));
    if (auto written = write_file_replacing(target, bytes); !written) return Error{written.error()};
    return target;
}

}  // namespace

Result<std::string> text_argument(const nlohmann::json& args, std::string_view name,
                                  std::string_view command) {
    // A finished message reads like: invalid args `url` for command `download_and_open`: expected
    // a text, got number.
    const std::string prefix = "invalid args " + quoted(name) + " for command " + quoted(command) + ": ";
    // Arguments that are not an object are reported as lacking the key, since there is nothing to
    // look it up in.
    if (!args.is_object()) return Error{prefix + "missing required key " + std::string(name)};
    const auto it = args.find(std::string(name));
    if (it == args.end()) return Error{prefix + "missing required key " + std::string(name)};
    if (!it->is_string()) return Error{prefix + "expected a text, got " + std::string(it->type_name())};
    return it->get<std::string>();
}

// Keep these names in step with run_command: a name absent here is rejected before it is queued,
// and one absent there ends in its closing error.
bool is_worker_command(std::string_view command) {
    return command == "share_image" || command == "save_image_to_gallery" || command == "download_and_open";
}

Result<nlohmann::json> share_image(const nlohmann::json& args, const CommandContext& context) {
    auto base64 = text_argument(args, "base64", "share_image");
    if (!base64) return Error{base64.error()};
    auto text = text_argument(args, "text", "share_image");  // required, though the picture alone is shared
    if (!text) return Error{text.error()};
    // The name is fixed, so each share replaces the picture of the one before.
    auto path = write_picture(*base64, std::string(kShareFileName), context);
    if (!path) return Error{path.error()};
    // If revealing fails, the page gets the error although the picture has been written and stays
    // on disk.
    if (auto shown = context.reveal_in_file_manager(*path); !shown) return Error{shown.error()};
    return nlohmann::json(path_text(*path));
}

Result<nlohmann::json> save_image_to_gallery(const nlohmann::json& args, const CommandContext& context) {
    auto base64 = text_argument(args, "base64", "save_image_to_gallery");
    if (!base64) return Error{base64.error()};
    auto file_name = text_argument(args, "fileName", "save_image_to_gallery");
    if (!file_name) return Error{file_name.error()};
    // A NUL would silently cut the name short at the system call, writing a different file than asked.
    if (file_name->find('\0') != std::string::npos) return Error{"the file name contains a NUL character"};
    // Separators become underscores, so "a/b.png" is saved as "a_b.png" in the picture folder and
    // not in a subfolder.
    auto path = write_picture(*base64, sanitize_file_name(*file_name), context);
    if (!path) return Error{path.error()};
    return nlohmann::json(path_text(*path));
}

Result<nlohmann::json> download_and_open(const nlohmann::json& args, const CommandContext& context) {
    auto url = text_argument(args, "url", "download_and_open");
    if (!url) return Error{url.error()};
    // Holds up the worker until the download ends, and commands queued behind it wait.
    // context.download carries the cancel flag that the app sets on shutdown.
    auto saved = download_update(*url, update_folder(context.temp_folder), context.download);
    if (!saved) return Error{saved.error()};
    if (auto opened = context.open_with_default_app(*saved); !opened) return Error{opened.error()};
    // Success has no value to report, so the page's promise resolves with null.
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> run_command(std::string_view command, const nlohmann::json& args,
                                   const CommandContext& context) {
    if (command == "share_image") return share_image(args, context);
    if (command == "save_image_to_gallery") return save_image_to_gallery(args, context);
    if (command == "download_and_open") return download_and_open(args, context);
    // LumoraApp::invoke filters names with is_worker_command first, so this answers callers that
    // skip that check.
    return Error{"unknown command " + quoted(command)};
}

}  // namespace lumora
