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
    for (const std::string& key : removed) ini.Remove(FilmSection, key);
    for (const TRecipeEntry& entry : entries) ini.Write(FilmSection, entry.Key, entry.Value);
    return ini.Serialise();
}
