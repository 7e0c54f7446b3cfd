namespace glean {}
