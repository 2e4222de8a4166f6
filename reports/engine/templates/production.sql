select "" as heading, "" as meal, "" as meal_name, "" as area, "" as area_group,
       "" as area_title, "" as dish, "" as by_diet, "" as by_level, 0 as planned,
       0 as as_substitute, 0 as allergen_free, 0 as held, 0 as spare, 0 as to_make,
       "" as moved, "" as last_time, "" as utensil, "" as portion, "" as totals
from ward
where 1 = 0
