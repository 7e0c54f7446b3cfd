target_sources(glean_common PRIVATE
)
