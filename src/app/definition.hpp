#pragma once
// A task's definition as the page gives it, checked the one way creation and editing share:
// every refusal carries its code, its field and, in a list, its entry. A definition that
// passes has its paths cleaned, its options normalised, its name given (the default one
// when the page left it empty), and its target folders made.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/task.hpp"

namespace velmorin::app {

struct FolderDefinition {
  std::string name;
  std::string source;
  std::string target;
  model::CopyOptions options;
};

struct FilesDefinition {
  std::string name;
  std::vector<model::FileItem> items;  // each Done flag as given
  model::CopyOptions options;
};

// The first refusal stops the checks; target folders made before a failure stay.
Result<FolderDefinition> checkFolderDefinition(std::string name, std::string_view sourceDir,
                                               std::string_view targetDir,
                                               const model::CopyOptions& options);
// A refused list leaves no folder behind: they are made only once every entry has passed.
Result<FilesDefinition> checkFilesDefinition(std::string name, std::vector<model::FileItem> items,
                                             const model::CopyOptions& options);

}  // namespace velmorin::app
