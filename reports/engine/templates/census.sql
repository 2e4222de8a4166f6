select w.ward, w.name as ward_name, ml.name as meal_name, wd.oapp_week_day_name as day_name,
       count(case when m.nutrition_items_id = "1" then 1 end) as diet_1,
       count(case when m.nutrition_items_id = "2" then 1 end) as diet_2,
       count(case when m.nutrition_items_id not in ("1", "2", "29", "20", "28") then 1 end) as diet_3,
       count(case when m.nutrition_items_id = "29" then 1 end) as diet_4,
       count(case when m.nutrition_items_id = "20" then 1 end) as diet_5,
       count(case when m.nutrition_items_id = "28" then 1 end) as diet_6,
       (select count(*) from ipt x where x.ward = w.ward and x.dchstts is null
          and not exists (select 1 from ipt_food_menu f where f.an = x.an and f.meal = prm.p_meal and f.date_id = prm.p_day)) as no_order,
       count(m.an) as total
from (select "{{P1}}" as p_meal, "{{P2}}" as p_day) prm
join ward w on w.ward in ({{P3}})
left join ipt i on i.ward = w.ward and i.dchstts is null
left join ipt_food_menu m on m.an = i.an and m.meal = prm.p_meal and m.date_id = prm.p_day
left join meal ml on ml.meal = prm.p_meal
left join oapp_week_day wd on wd.oapp_week_day_id = prm.p_day
group by w.ward, w.name, ml.name, wd.oapp_week_day_name
order by w.ward
