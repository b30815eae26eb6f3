#include "flight/film_recipe.h"

#include "util/ini_file.h"

std::vector<TRecipeEntry> ReadFilmRecipe(std::string_view bytes)
{
    std::vector<TRecipeEntry> recipe;
    for (auto& [key, value] : TIniDocument::FromBytes(bytes).SectionEntries(FilmSection))
        recipe.push_back({std::move(key), std::move(value)});
    return recipe;
}

std::string WithFilmRecipe(std::string_view bytes, const std::vector<TRecipeEntry>& entries,
                           const std::vector<std::string>& removed)
{
    TIniDocument ini = TIniDocument::FromBytes(bytes);
    // Written first, so that new entries follow the section's last one, not a comment left at its head.
    for (const TRecipeEntry& entry : entries) ini.Write(FilmSection, entry.Key, entry.Value);
    for (const std::string& key : removed) ini.Remove(FilmSection, key);
    return ini.Serialise();
}
