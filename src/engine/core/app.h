#pragma once
#include <functional>
#include <string>

namespace eng {

// Application services: quit, open a web address, the running app's identifier.
namespace App {
void Quit();
// Opens an address through the platform (the render module installs the opener).
void OpenURL(const std::string& url);
using UrlOpener = std::function<void(const std::string&)>;
void SetUrlOpener(UrlOpener opener);
const std::string& LastOpenedURL();
// The app's package identifier, from the "app_id" setting.
std::string Identifier();
void SetIdentifier(const std::string& id);
}  // namespace App

}  // namespace eng
