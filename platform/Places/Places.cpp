#include "Places/Places.h"

#include <geonames/geonames.h>

namespace korvane::Places {

namespace {

std::string text(const gchar* value) {
    return value ? std::string(value) : std::string();
}

} // namespace

std::size_t cityCount() {
    const gint count = geonames_get_n_cities();
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::optional<City> city(std::size_t index) {
    if (index >= cityCount()) {
        return std::nullopt;
    }
    GeonamesCity* found = geonames_get_city(static_cast<gint>(index));
    if (!found) {
        return std::nullopt;
    }
    City result{text(geonames_city_get_name(found)),     text(geonames_city_get_state(found)),
                text(geonames_city_get_country(found)),  text(geonames_city_get_country_code(found)),
                text(geonames_city_get_timezone(found)), geonames_city_get_latitude(found),
                geonames_city_get_longitude(found),      geonames_city_get_population(found)};
    geonames_city_free(found);
    return result;
}

std::vector<std::size_t> search(std::string_view query, std::stop_token stop) {
    if (stop.stop_requested()) {
        return {};
    }
    GCancellable* cancellable = g_cancellable_new();
    std::vector<std::size_t> indices;
    {
        // The query can take a while over the whole list; a stop cancels it where it is.
        std::stop_callback onStop(stop, [cancellable] { g_cancellable_cancel(cancellable); });
        const std::string nulTerminated(query);
        guint length = 0;
        GError* error = nullptr;
        gint* found = geonames_query_cities_sync(nulTerminated.c_str(), GEONAMES_QUERY_DEFAULT, &length,
                                                 cancellable, &error);
        if (found) {
            for (guint i = 0; i < length; ++i) {
                if (found[i] >= 0) {
                    indices.push_back(static_cast<std::size_t>(found[i]));
                }
            }
            g_free(found);
        }
        if (error) {
            g_error_free(error);
        }
    }
    const bool cancelled = g_cancellable_is_cancelled(cancellable) || stop.stop_requested();
    g_object_unref(cancellable);
    if (cancelled) {
        return {};
    }
    return indices;
}

} // namespace korvane::Places
