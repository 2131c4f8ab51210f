#pragma once
// Registration of the product's URI protocol under HKEY_CLASSES_ROOT, so that opening a link of
// the scheme starts the URI-protocol proxy with it:
//   <scheme>                      (Default) "URL:<scheme> Protocol", "URL Protocol" ""
//   <scheme>\DefaultIcon          (Default) handler path
//   <scheme>\Shell\Open\command   (Default) "\"<handler path>\" \"%1\""
//   Applications\<handler file>   "FriendlyAppName" friendly name

#include <ostream>
#include <string>
#include <vector>

// Removes the scheme key with its subkeys. A registration with missing or extra subkeys is
// removed whole. True when the scheme key existed and is gone.
bool UnregisterCustomProtocol(const std::string& scheme);

// Writes the scheme key and its subkeys (over an existing registration too), then the friendly
// name. False with an error text when a key or value could not be written.
bool RegisterCustomProtocolHandler(const std::string& scheme, const std::string& handlerPath,
                                   const std::string& friendlyName, std::string& errorText);

// Writes Applications\<handler file name>\FriendlyAppName. False when "Applications" cannot be
// opened (no error text) or a key or value cannot be written (with an error text).
bool RegisterApplicationFriendlyName(const std::string& handlerFileName,
                                     const std::string& friendlyName, std::string& errorText);

// The handler path after its last "/" or "\" (all of it when it has neither).
std::string HandlerFileName(const std::string& handlerPath);

// The whole tool: "-u" among the arguments (the program path included) only removes. Prints
// its lines to `out`; the result is the exit code (always 0).
int RunTarnwick(const std::vector<std::string>& arguments, std::ostream& out);
