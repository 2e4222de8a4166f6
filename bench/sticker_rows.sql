select w.name as ward_name, i.ward, ia.bedno, ia.roomno, i.hn, i.an,
       concat(coalesce(p.pname, ''), coalesce(p.fname, ''), ' ', coalesce(p.lname, '')) as ptname,
       f.meal, m.name as meal_name, f.date_id, wd.oapp_week_day_name as day_name,
       n.name as diet, f.food_remark
from ipt_food_menu f
join ipt i on i.an = f.an and i.dchstts is null and i.ward = '99'
left join iptadm ia on ia.an = i.an
left join patient p on p.hn = i.hn
left join ward w on w.ward = i.ward
left join meal m on m.meal = f.meal
left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id
left join oapp_week_day wd on wd.oapp_week_day_id = f.date_id
where f.date_id = '1'
order by f.meal, lpad(ia.bedno, 5, '0'), i.an
limit 1000
