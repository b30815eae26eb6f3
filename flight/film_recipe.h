// The film a script makes, kept in the script itself: a section of the options that make the film
// from the dialog's flight (its timing, terrain following, picture and look), so that the next edit in
// the dialog needs none of them again. The dialog keeps sections it does not know when it saves, so
// the recipe travels with the script through any number of edits.
//
//   [Film]
//   speed=100
//   fps=30
//   terrain-follow=150
//   colours=natural
//   drape=maps/ortho.tif
//
// A key is an option's long name without its leading dashes, a value is written as on the command
// line, a flag is "yes" (or "no", as if absent). What the keys mean is the host's: this is the
// section's reading and writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* FilmSection = "Film";

struct TRecipeEntry {
    std::string Key;    // as written in the script
    std::string Value;  // trimmed of blanks
    bool operator==(const TRecipeEntry&) const = default;
};

// The entries of the script's first [Film] block, in file order; none when it has no recipe.
std::vector<TRecipeEntry> ReadFilmRecipe(std::string_view bytes);

// The script's bytes with each of `entries` set (in place where the key stands, else at the end of
// the section, else in a new section at the end) and the keys of `removed` taken out of it; every
// other line stays as it was.
std::string WithFilmRecipe(std::string_view bytes, const std::vector<TRecipeEntry>& entries,
                           const std::vector<std::string>& removed);
